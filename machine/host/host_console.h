// SPDX-License-Identifier: GPL-3.0-or-later
// The console the machine's lines go to. PIXOR on Windows is a window
// program, so that the Start menu opens no empty console beside it; started
// from a console, it writes there all the same.
#pragma once

// First thing at the start: standard input, output and error that were not
// handed to the process reach the console of the program that started it,
// if there is one. Nothing on Linux, where they always are.
void host_console_attach();
