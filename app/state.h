// SPDX-License-Identifier: GPL-3.0-or-later
// The program's lasting state: every global variable and the five buffers.
#pragma once

#include <atomic>
#include <cstdint>

#include "machine/interrupts.h"

// Variables shared with the interrupt handlers are read afresh at every use
// and every update of them is one indivisible memory operation: atomics.
extern uint8_t live_view;
// How a reception answers, read from the DOS environment at start:
// ANSWERS_FIXED 0x81 then 0x00 to initialise, status and print and nothing
// to data; ANSWERS_PRINTER every packet as a Game Boy Printer does.
constexpr uint8_t ANSWERS_FIXED = 0;
constexpr uint8_t ANSWERS_PRINTER = 1;
extern uint8_t answer_mode;
extern std::atomic<uint16_t> stop_flag;
extern uint16_t data_port;
extern uint16_t status_port;
extern uint16_t control_port;
extern uint16_t bit_delay;
extern uint16_t stream_length;
extern int16_t picture_size;
extern std::atomic<uint16_t> sample_count;
extern std::atomic<uint16_t> bit_clock;
extern std::atomic<uint16_t> reply_start;
extern std::atomic<uint16_t> reply_length;

constexpr int PACKET_TABLE_SIZE = 54;
extern uint8_t packet_table[PACKET_TABLE_SIZE];

// Entries of packet_table.
constexpr int REPLY_LEVELS = 0;
constexpr int INIT_PACKET = 16;
constexpr int CHECKSUM_BYTES = 22;
constexpr int DATA_PACKET = 26;
constexpr int STATUS_PACKET = 32;
constexpr int PRINT_PACKET = 38;
constexpr int PRINT_MARGINS = 45;
constexpr int PRINT_EXPOSURE = 47;
constexpr int EMPTY_DATA_PACKET = 48;

extern InterruptHandler saved_timer_vector;
extern InterruptHandler saved_keyboard_vector;
extern InterruptHandler saved_link_vector;

constexpr int ALBUM_SLOTS = 40;
constexpr int ALBUM_NAME_SIZE = 13;
struct AlbumEntry {
    uint16_t size;
    char name[ALBUM_NAME_SIZE];
};
extern AlbumEntry album[ALBUM_SLOTS];
extern int16_t album_count;

// The main screen's state.
extern int16_t current_slot;
// Byte offset in outdata of the tile row at the top of the picture view; a
// multiple of 320.
extern int16_t view_offset;
extern uint8_t export_format;
extern uint8_t export_region;
// Cleared by QUIT: the main loop runs while it is set.
extern bool running;
// Top-left corner of the magnifier on the album strip.
extern int16_t magnifier_x;
extern int16_t magnifier_y;

// The four sliders, 0 to 3 from the left: the knob's left column, the rows
// its top may take, the rows per value, the value and the knob's top row,
// kept at slider_bottom - slider_value * slider_step.
constexpr int SLIDER_COUNT = 4;
extern const int16_t slider_x[SLIDER_COUNT];
extern const int16_t slider_top[SLIDER_COUNT];
extern const int16_t slider_bottom[SLIDER_COUNT];
extern const int16_t slider_step[SLIDER_COUNT];
extern int16_t slider_value[SLIDER_COUNT];
extern int16_t knob_y[SLIDER_COUNT];

extern uint8_t knob_save[4][40];
extern uint8_t magnifier_save[169];

constexpr int BUFFER_SIZE = 132;
constexpr int OUTDATA_SIZE = 32000;
constexpr int INDATA_SIZE = 32000;
constexpr int FILEDATA_SIZE = 65000;
constexpr int OFFDATA_SIZE = 200;

// The queue of link samples; only touched with interrupts disabled or from
// the link handler, which runs with interrupts disabled.
extern uint8_t *buffer;
extern uint8_t *outdata;
extern uint8_t *indata;
// Kept on purpose: reserved for the whole run and never read or written.
extern uint8_t *filedata;
extern uint8_t *offdata;

// Tile layout shared by the whole program.
constexpr int TILE_BYTES = 16;
constexpr int TILE_ROW_BYTES = 320;
constexpr int SCREEN_PICTURE_BYTES = 5760;

// Obtains the five buffers; returns false if any could not be obtained
// (its message has been printed and a key waited for).
bool allocate_buffers();
void release_buffers();
