// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end a run: SIGINT, SIGTERM and SIGHUP end it as closing
// the window does (machine/power.h), and the process then dies of the
// signal; a second one ends the process at once. On Windows, Ctrl+C and
// Ctrl+Break are SIGINT, closing the console (or logging off) SIGTERM.
#pragma once

// At boot, over each default action; at shutdown the actions before.
void signals_install();
void signals_remove();
// The first ending signal caught, or 0.
int signal_caught();
// After the shutdown: the process ends as the signal would have ended it.
[[noreturn]] void signal_die(int signal);
