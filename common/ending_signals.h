// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end a command: SIGINT, SIGTERM and SIGHUP; on Windows
// Ctrl+C and Ctrl+Break stand for SIGINT, closing the console, logging off
// and shutting down for SIGTERM. A command notes the first and stops where
// it leaves things whole, then ends by it.
#pragma once

// Notes the ending signals from now on; a blocking open or read returns at
// once (on Linux no call is restarted after one).
void catch_ending_signals();
// The first one caught, or 0.
int ending_signal();
// Ends the process by the signal caught.
[[noreturn]] void end_by_signal();
// Ends the process as the signal would have ended it; on Windows as Ctrl+C
// ends a console program.
[[noreturn]] void die_of_signal(int signal);

// Windows' files only: the signal a console event (CTRL_C_EVENT, ...)
// stands for.
int console_event_signal(unsigned long event);
// Windows ends the process once the handler of a closing console returns
// (after 5 s at most): the handler waits this long for the run's end.
constexpr unsigned long CONSOLE_CLOSING_WAIT_MS = 4500;
