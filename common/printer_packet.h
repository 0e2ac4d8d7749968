// SPDX-License-Identifier: GPL-3.0-or-later
// The Game Boy Printer's packets, as the simulated printer takes them off
// the cable and the capture reader reads them back from text.
//
// 0x88 0x33, command, compression flag, 16-bit length (low byte first),
// data, checksum (the 16-bit sum of command to last data byte, low byte
// first), then two bytes during which the printer answers 0x81 and its
// status. Bytes before a sync pair are skipped. Commands: 0x01 initialise
// (forgets the job), 0x04 data (tiles, run-length decoded when the flag is
// 1, see common/run_length.h; length 0 ends the picture), 0x0F status,
// 0x08 break (forgets the job), 0x02 print: sheets, margins (high nibble
// top, low nibble bottom), palette, exposure.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t PACKET_SYNC_FIRST = 0x88, PACKET_SYNC_SECOND = 0x33;
constexpr uint8_t PRINTER_INITIALISE = 0x01, PRINTER_PRINT = 0x02, PRINTER_DATA = 0x04,
                  PRINTER_BREAK = 0x08, PRINTER_STATUS = 0x0F;
// Sync pair, command, compression flag, 16-bit length.
constexpr size_t PACKET_HEADER_BYTES = 6;
constexpr size_t PACKET_CHECKSUM_BYTES = 2;
constexpr size_t PACKET_ANSWER_BYTES = 2;
// A print packet's data: sheets, margins, palette, exposure.
constexpr size_t PRINT_DATA_BYTES = 4;
// The bits of the status, the printer's second answer byte.
constexpr uint8_t STATUS_CHECKSUM_ERROR = 0x01; // the packet's checksum is wrong
constexpr uint8_t STATUS_PRINTING = 0x02;       // busy printing
constexpr uint8_t STATUS_FULL = 0x04;           // the job memory is full, or printed
constexpr uint8_t STATUS_UNPRINTED = 0x08;      // data received and not yet printed
constexpr uint8_t STATUS_PACKET_ERROR = 0x10;
constexpr uint8_t STATUS_PAPER_JAM = 0x20;
constexpr uint8_t STATUS_OTHER_ERROR = 0x40;
constexpr uint8_t STATUS_LOW_BATTERY = 0x80;
// Lines of blank paper a margin unit feeds.
constexpr int MARGIN_LINES = 16;
