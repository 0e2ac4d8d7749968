// SPDX-License-Identifier: GPL-3.0-or-later
// The first parallel port (LPT1), as the program sees it.
//
// 0x378 data, write: bit 0 pin 2, bit 1 pin 3, bit 2 pin 4, bit 3 pin 5, ...
//       Read back gives the last value written.
// 0x379 status, read: bit 5 pin 12 (paper end), 1 when the line is high;
//       bit 6 pin 10 (-ACK). Bits 0-2 read 1.
// 0x37A control, read/write: bit 4 enables IRQ 7 on a rising edge of -ACK.
//       Bits 0-3 drive pins 1, 14, 16, 17; bits 6-7 read 1.
//
// Wired to a Game Boy link cable: pin 10 takes the Game Boy's clock, pin 12
// its serial out, pin 2 goes to its serial in; when the PC plays the Game
// Boy, pin 4 clocks a printer and pin 5 carries data to it.
#pragma once

#include <cstdint>

constexpr uint16_t LPT1_DATA_PORT = 0x378;
constexpr uint16_t LPT1_STATUS_PORT = 0x379;
constexpr uint16_t LPT1_CONTROL_PORT = 0x37A;

// Data register bits of the pins the cable uses.
constexpr uint8_t LPT_DATA_PIN2 = 0x01; // the Game Boy's serial in
constexpr uint8_t LPT_DATA_PIN4 = 0x04; // a printer's clock
constexpr uint8_t LPT_DATA_PIN5 = 0x08; // a printer's serial in

constexpr uint8_t LPT_STATUS_PAPER_END = 0x20;
constexpr uint8_t LPT_STATUS_ACK = 0x40;
constexpr uint8_t LPT_CONTROL_IRQ_ENABLE = 0x10;
