// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS environment the program was started with: NAME=VALUE strings,
// names in capitals. It holds what the machine's options set (pixor
// --help), nothing of the host's environment.
//
//   PIXOR_ANSWERS=PRINTER   --answers printer: answer as a Game Boy Printer
//                           does; absent with --answers fixed
#pragma once

// getenv() over the environment block (the segment at PSP offset 2Ch):
// the value of NAME, or null when it is not set.
const char *dos_getenv(const char *name);
