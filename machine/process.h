// SPDX-License-Identifier: GPL-3.0-or-later
// DOS process services (interrupt 21h).
#pragma once

#include <cstdint>

// AH=4Ch: ends the program with an exit status. The machine shuts down
// first (devices stopped, window closed); open files are closed by DOS.
[[noreturn]] void dos_exit(uint8_t status);
