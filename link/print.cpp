// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/print.h"

#include "app/state.h"
#include "machine/io.h"
#include "machine/parallel_port.h"

// A print job is clocked out bit by bit from packet templates in packet_table. Each packet is a
// template whose running sum starts the checksum; a band's picture bytes are added to that sum
// before the checksum closes the packet. Checksum, margins and exposure are written into the
// shared table just before they are sent, so two jobs must not overlap.
constexpr int HEADER_BYTES = 6;
constexpr int PRINT_PACKET_BYTES = 10;
constexpr int BAND_BYTES = 640;
constexpr int BAND_LINES = 16;
constexpr int TILE_WIDTH = 8;
constexpr int LAST_TILE_X = 152;

void send_byte(uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
        uint8_t level = (byte >> bit) & 1 ? LPT_DATA_PIN5 : 0;
        // The repeated writes are the delay, so bit_delay must be at least 1 for a pulse to
        // appear.
        for (uint16_t i = 0; i < bit_delay; ++i) outb(data_port, level);
        for (uint16_t i = 0; i < bit_delay; ++i) outb(data_port, uint8_t(level | LPT_DATA_PIN4));
    }
}

// Sends the template's bytes, summing all but the sync bytes.
static uint16_t send_template(int first, int count) {
    uint16_t sum = 0;
    for (int i = first; i < first + count; ++i) {
        send_byte(packet_table[i]);
        if (i >= first + 2) sum = uint16_t(sum + packet_table[i]);
    }
    return sum;
}

// The checksum goes into its template entries, then out with the two zero
// bytes during which the printer answers.
static void send_checksum(uint16_t sum) {
    // Low byte first: a sum of 0x0123 goes out as 0x23, 0x01.
    packet_table[CHECKSUM_BYTES] = uint8_t(sum & 0xFF);
    packet_table[CHECKSUM_BYTES + 1] = uint8_t(sum >> 8);
    for (int i = CHECKSUM_BYTES; i < CHECKSUM_BYTES + 4; ++i) send_byte(packet_table[i]);
}

static void send_packet(int first, int count) {
    send_checksum(send_template(first, count));
}

// A byte of outdata; reads outside the buffer (a caller's fault) give 0
// rather than whatever lies beyond it.
static uint8_t picture_byte(int32_t index) {
    return index >= 0 && index < OUTDATA_SIZE ? outdata[index] : 0;
}

void print_picture(int16_t left, int16_t first_row, int16_t width, int16_t height,
                   uint8_t top_margin, uint8_t bottom_margin, uint8_t exposure) {
    send_packet(INIT_PACKET, HEADER_BYTES);
    // Starts at the row's first tile, not at left, because a band always carries full rows.
    int32_t index = int32_t(first_row) * TILE_ROW_BYTES;
    int32_t crop_left = int32_t(left) * TILE_WIDTH;
    int32_t crop_right = crop_left + width;
    for (int32_t lines = 0; lines < height; lines += BAND_LINES) {
        uint16_t sum = send_template(DATA_PACKET, HEADER_BYTES);
        int32_t x = 0;
        for (int i = 0; i < BAND_BYTES; ++i, ++index) {
            // The index advances over blanked tiles too, which keeps it in step with x.
            uint8_t byte = x >= crop_left && x < crop_right ? picture_byte(index) : 0;
            send_byte(byte);
            sum = uint16_t(sum + byte);
            // A tile's last byte moves x on; after 152 it wraps to 0 for the band's second tile
            // row.
            if (i % TILE_BYTES == TILE_BYTES - 1) x = x == LAST_TILE_X ? 0 : x + TILE_WIDTH;
        }
        send_checksum(sum);
        send_packet(STATUS_PACKET, HEADER_BYTES);
    }
    send_packet(EMPTY_DATA_PACKET, HEADER_BYTES);
    // Margins 1 and 3 give 0x13; a bottom margin above 15 would spill into the top one.
    packet_table[PRINT_MARGINS] = uint8_t(top_margin * 16 + bottom_margin);
    packet_table[PRINT_EXPOSURE] = uint8_t(exposure * 2);
    send_packet(PRINT_PACKET, PRINT_PACKET_BYTES);
}
