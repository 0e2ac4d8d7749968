// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/state.h"

#include <new>

#include "machine/console.h"
#include "machine/parallel_port.h"

// Defines the state shared by the screen, the commands and the link code, with its start-up
// values, and owns the five heap buffers. run_pixor calls allocate_buffers before it loads the
// album or draws, and release_buffers on both of its ways out. Each reception first clears its
// counters and picture_size in start_reception.
uint8_t live_view = 1;
uint8_t answer_mode = ANSWERS_FIXED;
std::atomic<uint16_t> stop_flag{0};
uint16_t data_port = LPT1_DATA_PORT;
uint16_t status_port = LPT1_STATUS_PORT;
uint16_t control_port = LPT1_CONTROL_PORT;
uint16_t bit_delay = 0;
uint16_t stream_length = 0;
int16_t picture_size = 0;
std::atomic<uint16_t> sample_count{0};
std::atomic<uint16_t> bit_clock{0};
std::atomic<uint16_t> reply_start{63};
std::atomic<uint16_t> reply_length{9};

// The index constants in state.h count bytes here, so inserting one shifts every later entry:
// print starts at 38, its margins byte 0x13 is at 38 + 7 = 45.
uint8_t packet_table[PACKET_TABLE_SIZE] = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // reply levels
    0x88, 0x33, 0x01, 0x00, 0x00, 0x00,                         // initialise
    0x00, 0x00, 0x00, 0x00,                                     // checksum, two answer bytes
    0x88, 0x33, 0x04, 0x00, 0x80, 0x02,                         // data, 640 bytes
    0x88, 0x33, 0x0F, 0x00, 0x00, 0x00,                         // status
    0x88, 0x33, 0x02, 0x00, 0x04, 0x00, 0x01, 0x13, 0xE4, 0x43, // print
    0x88, 0x33, 0x04, 0x00, 0x00, 0x00,                         // empty data
};

InterruptHandler saved_timer_vector = nullptr;
InterruptHandler saved_keyboard_vector = nullptr;
InterruptHandler saved_link_vector = nullptr;

AlbumEntry album[ALBUM_SLOTS] = {};
int16_t album_count = 0;

int16_t current_slot = 0;
int16_t view_offset = 0;
uint8_t export_format = 0;
uint8_t export_region = 0;
bool running = true;
int16_t magnifier_x = 0;
int16_t magnifier_y = 0;

const int16_t slider_x[SLIDER_COUNT] = {5, 20, 35, 50};
const int16_t slider_top[SLIDER_COUNT] = {130, 135, 135, 117};
const int16_t slider_bottom[SLIDER_COUNT] = {180, 180, 180, 180};
// Top and bottom must be multiples of the step, since drag_slider accepts only such rows. Slider 1
// spans (180 - 135) / 3 = 15 values; row 150 gives 10.
const int16_t slider_step[SLIDER_COUNT] = {1, 3, 3, 1};
int16_t slider_value[SLIDER_COUNT] = {30, 0, 0, 32};
int16_t knob_y[SLIDER_COUNT] = {};

// One knob is 8 x 5 = 40 bytes, the magnifier 13 x 13 = 169; resize these with the sprites.
uint8_t knob_save[4][40] = {};
uint8_t magnifier_save[169] = {};

uint8_t *buffer = nullptr;
uint8_t *outdata = nullptr;
uint8_t *indata = nullptr;
uint8_t *filedata = nullptr;
uint8_t *offdata = nullptr;

// Only ever clears the flag, so one failure outlasts later successes; the caller must set it true
// first.
static uint8_t *obtain(int size, const char *name, bool *all_obtained) {
    // Cleared: bytes beyond the used lengths read as 0, never as whatever
    // the process held there before.
    uint8_t *block = new (std::nothrow) uint8_t[size]();
    if (block == nullptr) {
        console_printf("Failed to allocated memory - %s\n", name);
        console_wait_key();
        *all_obtained = false;
    }
    return block;
}

// Tries all five even after a failure, so each missing buffer is reported. On false, the buffers
// obtained still need release_buffers.
bool allocate_buffers() {
    bool all_obtained = true;
    buffer = obtain(BUFFER_SIZE, "buffer", &all_obtained);
    outdata = obtain(OUTDATA_SIZE, "outdata", &all_obtained);
    indata = obtain(INDATA_SIZE, "indata", &all_obtained);
    filedata = obtain(FILEDATA_SIZE, "filedata", &all_obtained);
    offdata = obtain(OFFDATA_SIZE, "offdata", &all_obtained);
    return all_obtained;
}

// Works after a partial allocation, as delete[] ignores null; the reset to null lets it run twice.
void release_buffers() {
    delete[] buffer;
    delete[] offdata;
    delete[] filedata;
    delete[] outdata;
    delete[] indata;
    buffer = offdata = filedata = outdata = indata = nullptr;
}
