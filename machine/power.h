// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's power: the user may close PIXOR's window at any moment (or, in
// a headless run, its script ends). The program's main loop asks on every
// pass and ends the run as QUIT does. From the close on, the space bar
// reads as held down (a reception ends) and console key waits return.
#pragma once

bool close_requested();
