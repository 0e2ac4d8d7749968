// SPDX-License-Identifier: GPL-3.0-or-later
// A device that must be put back however the process ends: a hook that
// runs first on every signal that ends the run or the process (SIGINT,
// SIGTERM, SIGHUP and the fatal ones; on Windows the console's events and
// a crash), after which the signal does what it did before.
#pragma once

// One hook at a time; a signal the process ignores stays ignored. The hook
// runs in a signal handler: it may do only what a handler may.
void host_hook_ending_signals(void (*hook)());
// The actions before, where the hook is still in place.
void host_unhook_ending_signals();
