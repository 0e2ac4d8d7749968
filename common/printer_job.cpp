// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/printer_job.h"

#include "common/printer_packet.h"
#include "common/run_length.h"

// Carries out one printer packet on a PrinterJob. printer_job_take chooses by command: picture
// bytes go through add, which keeps to the job's byte limit, while initialise, break and a
// complete print empty the job through forget. What came of the packet, a print's tiles included,
// goes back in a PacketOutcome.
static void add(PrinterJob *job, uint8_t byte, int count, PacketOutcome *outcome) {
    for (int n = 0; n < count; ++n) {
        if (job->tiles.size() < job->limit) {
            job->tiles.push_back(byte);
            continue;
        }
        // Raised only by the packet that turns full on. With limit 640 and 639 bytes held, a run
        // of 3 stores one byte, then sets both flags.
        if (!job->full) outcome->filled = true;
        job->full = true;
        return;
    }
}

static void forget(PrinterJob *job) {
    job->tiles.clear();
    job->full = false;
}

PacketOutcome printer_job_take(PrinterJob *job, uint8_t command, uint8_t compression,
                               const uint8_t *data, size_t length) {
    PacketOutcome outcome;
    switch (command) {
    case PRINTER_INITIALISE:
    case PRINTER_BREAK:
        forget(job);
        break;
    case PRINTER_DATA:
        if (compression & 1) {
            RunLengthDecoder decoder;
            for (size_t k = 0; k < length; ++k) {
                uint8_t value = 0;
                int count = run_length_feed(&decoder, data[k], &value);
                add(job, value, count, &outcome);
            }
            outcome.ends_inside_run = !run_length_complete(decoder);
        } else {
            for (size_t k = 0; k < length; ++k) add(job, data[k], 1, &outcome);
        }
        break;
    case PRINTER_PRINT:
        // A short print packet leaves the job's tiles in place.
        if (length < PRINT_DATA_BYTES) {
            outcome.print_too_short = true;
            break;
        }
        outcome.printed = true;
        outcome.print_tiles = std::move(job->tiles);
        outcome.sheets = data[0];
        outcome.margins = data[1];
        outcome.palette = data[2];
        outcome.exposure = data[3];
        // The moved-from vector's content is unspecified, so the clear in here is what empties the
        // job.
        forget(job);
        break;
    case PRINTER_STATUS:
        break;
    default:
        outcome.unknown_command = true;
        break;
    }
    return outcome;
}
