// SPDX-License-Identifier: GPL-3.0-or-later
// What a process puts back before a fatal signal (SIGQUIT, SIGABRT,
// SIGSEGV, SIGBUS, SIGFPE, SIGILL) or an exit ends it: a terminal's
// settings, a serial device's.
#pragma once

// Adds `restore` (async-signal-safe; it does nothing when nothing is to be
// put back) to what runs then; the first call installs the handlers, each
// over the action there was, which runs after them.
void restore_at_fatal_signal(void (*restore)());
