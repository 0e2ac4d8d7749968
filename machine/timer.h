// SPDX-License-Identifier: GPL-3.0-or-later
// The 8254 programmable interval timer, ports 0x40-0x43, as the BIOS left
// it: counter 0 drives IRQ 0 (machine/interrupts.h) at 18.2 Hz.
//
// Its input clock runs at 1193182 Hz. Counter 0 is in mode 3 (square wave)
// with the count 65536: it goes down by 2 at every input clock, from 65536
// (read as 0) to 2, then starts again, twice per period of 65536 clocks;
// IRQ 0 comes at the start of every period. Reading it: write the latch
// command 0x00 to port 0x43, then read port 0x40 twice, the low byte then
// the high byte of the count as it was at the latch. Counters 1 and 2 and
// writes that would program a counter are not answered.
#pragma once

#include <cstdint>

constexpr uint16_t PIT_COUNTER0_PORT = 0x40;
constexpr uint16_t PIT_COMMAND_PORT = 0x43;
constexpr uint8_t PIT_LATCH_COUNTER0 = 0x00;
constexpr uint32_t PIT_INPUT_HZ = 1193182;
