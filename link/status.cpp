// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/status.h"

namespace {

constexpr uint8_t COMMAND_INITIALISE = 0x01;
constexpr uint8_t COMMAND_PRINT = 0x02;
constexpr uint8_t COMMAND_DATA = 0x04;
constexpr uint8_t COMMAND_BREAK = 0x08;
constexpr int LINE_BYTES = 40; // 20 tiles of 2 bytes a line

// Tile bytes received since the job began; saturates.
uint16_t job_bytes = 0;
// The empty data packet came after the job's data: a print may start.
bool job_ended = false;
bool printing = false;
bool done = false;
uint32_t busy_end = 0;
uint32_t last_active = 0;

void forget_job() {
    job_bytes = 0;
    job_ended = false;
    done = false;
}

// a is later than b (both within half the 32-bit range of each other).
bool later(uint32_t a, uint32_t b) {
    return int32_t(a - b) > 0;
}

} // namespace

void status_reset(uint32_t now) {
    forget_job();
    printing = false;
    busy_end = now;
    last_active = now;
}

uint8_t status_at(uint32_t now) {
    if (printing && !later(busy_end, now)) {
        printing = false;
        done = true;
    }
    // The link's rest counts from the end of the print at the earliest, so
    // that a game that polls slowly still sees it done.
    uint32_t rest_since = later(busy_end, last_active) ? busy_end : last_active;
    if (!printing && now - rest_since > LINK_TIMEOUT_CLOCKS) forget_job();
    if (printing) return STATUS_BUSY | STATUS_DONE;
    return uint8_t((done ? STATUS_DONE : 0) | (job_bytes != 0 ? STATUS_UNPRINTED : 0));
}

void status_link_active(uint32_t now) {
    // A rest that the byte ends counts first.
    status_at(now);
    last_active = now;
}

void status_packet(uint8_t command, uint16_t tile_bytes, const uint8_t *data, uint32_t now) {
    switch (command) {
    case COMMAND_INITIALISE:
        forget_job();
        break;
    case COMMAND_DATA:
        if (tile_bytes == 0) {
            job_ended = true;
        } else {
            uint32_t bytes = uint32_t(job_bytes) + tile_bytes;
            job_bytes = uint16_t(bytes > 0xFFFF ? 0xFFFF : bytes);
            job_ended = false;
            done = false;
        }
        break;
    case COMMAND_PRINT: {
        // A real printer ignores a print that no empty data packet
        // announced, and one while it prints.
        if (!job_ended || printing) break;
        uint32_t tile_rows = (uint32_t(job_bytes) + 8 * LINE_BYTES - 1) / (8 * LINE_BYTES);
        uint32_t feeds = uint32_t(data[1] >> 4) + uint32_t(data[1] & 0x0F);
        uint32_t lines = tile_rows * 8 + feeds * FEED_LINES;
        forget_job();
        printing = true;
        busy_end = now + lines * LINE_CLOCKS;
        break;
    }
    case COMMAND_BREAK:
        forget_job();
        printing = false;
        busy_end = now;
        break;
    default:
        break;
    }
}
