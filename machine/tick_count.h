// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS time-of-day tick count (0040:006C), advanced by the BIOS timer
// handler on IRQ 0 at 18.2 Hz.
#pragma once

#include <cstdint>

uint32_t bios_tick_count();
