// SPDX-License-Identifier: GPL-3.0-or-later
// The program's run, from start to exit, and its main loop.
#pragma once

// Start-up, the main loop until QUIT or until the window is closed, and the
// closing line; returns the exit status.
int run_pixor();

// One reception as the OK button runs it: until the space bar.
void run_reception();
// Its start: the state cleared, the link idle, the three handlers installed.
void start_reception();

// Polls the mouse until no button is held (or the window is closed).
void wait_for_release();
