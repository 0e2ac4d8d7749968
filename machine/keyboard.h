// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard: controller data port 0x60 (the last scan code; bit 7 set
// for a release) and the BIOS keyboard buffer behind IRQ 1 (16 keys).
#pragma once

#include <cstdint>

constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint8_t SCAN_SPACE = 0x39;
constexpr uint8_t SCAN_RELEASE = 0x80;

// INT 16h, AH=01h: true when a key waits in the BIOS buffer.
bool bios_key_ready();
// INT 16h, AH=00h without the wait: the key as scan code << 8 | ASCII,
// or 0 when the buffer is empty.
uint16_t bios_read_key();
