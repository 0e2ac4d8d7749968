// SPDX-License-Identifier: GPL-3.0-or-later
// The status byte a Game Boy Printer answers, kept as a real printer keeps
// it, for receptions that answer as one (answer_mode, app/state.h).
//
// Time is the timer chip's, in its input clocks (PIT_INPUT_HZ), 32 bits:
// only differences are compared, so a reception may last about an hour.
#pragma once

#include <cstdint>

#include "machine/timer.h"

constexpr uint8_t STATUS_CHECKSUM_ERROR = 0x01;
constexpr uint8_t STATUS_BUSY = 0x02;
constexpr uint8_t STATUS_DONE = 0x04; // image data full: printed, or printing
constexpr uint8_t STATUS_UNPRINTED = 0x08;

// The paper moves 0.165 mm a line, 16 lines (2.64 mm) a feed, at 50 lines a
// second: a print keeps the printer busy LINE_CLOCKS for every line of its
// picture and of its margins.
constexpr uint32_t LINE_CLOCKS = PIT_INPUT_HZ / 50;
constexpr int FEED_LINES = 16;
// After 100 ms without a byte on the link the printer is as initialised
// (and a packet cut short is dropped).
constexpr uint32_t LINK_TIMEOUT_CLOCKS = PIT_INPUT_HZ / 10;

// A new reception: the printer as just switched on.
void status_reset(uint32_t now);
// A byte came over the link.
void status_link_active(uint32_t now);
// The status now: what the next answer says, before its packet acts.
uint8_t status_at(uint32_t now);
// A packet whose checksum was right acts: initialise, print (data holds its
// 4 bytes: sheets, margins, palette, exposure), data (tile_bytes decoded;
// none for the empty packet that ends the picture), break; others do
// nothing.
void status_packet(uint8_t command, uint16_t tile_bytes, const uint8_t *data, uint32_t now);
