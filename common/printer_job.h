// SPDX-License-Identifier: GPL-3.0-or-later
// The printer's job memory: the picture data since the last initialise,
// break or print, as the packets of common/printer_packet.h change it.
// The simulated printer and the capture reader both carry out a packet
// through here; each tells the user in its own way what came of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PrinterJob {
    size_t limit = 0;           // the most bytes it keeps; more is dropped
    std::vector<uint8_t> tiles; // the data so far, run-length decoded
    bool full = false;          // data was dropped at the limit
};

// What carrying out a packet did.
struct PacketOutcome {
    bool unknown_command = false;
    bool print_too_short = false; // a print packet without its PRINT_DATA_BYTES
    bool filled = false;          // this packet's data was the first to be dropped
    bool ends_inside_run = false; // compressed data that stops inside a run
    bool printed = false;         // a print: the job's tiles below, the job forgotten
    std::vector<uint8_t> print_tiles;
    uint8_t sheets = 0, margins = 0, palette = 0, exposure = 0;
};

// Carries out a packet whose checksum was right.
PacketOutcome printer_job_take(PrinterJob *job, uint8_t command, uint8_t compression,
                               const uint8_t *data, size_t length);
