// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA adapter: video memory, the DAC colour registers, the attribute
// controller's registers, the mode, and the BIOS teletype that DOS writes
// the console through. The scan-out reads all of it from another thread.
#include "machine/video.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "common/font.h"
#include "machine/pc/vga.h"

namespace {

alignas(64) uint8_t segment_a000[65536];

// The registers and the text screen are only touched under this lock; the
// scan-out takes it for its copy.
std::mutex registers_mutex;
uint8_t dac[768];
uint8_t attribute_registers[0x15];
std::atomic<uint8_t> mode{VIDEO_MODE_TEXT};
uint8_t text_cells[TEXT_ROWS][TEXT_COLUMNS];
int cursor_row = 0;
int cursor_column = 0;

constexpr int GRAPHICS_COLUMNS = VIDEO_WIDTH / 8;
constexpr int GRAPHICS_ROWS = VIDEO_HEIGHT / 8;
constexpr uint8_t TELETYPE_COLOUR = 15;

// The layout of the VGA's default 256 colours: the 16 text colours, 16
// greys, nine rings of 24 hues (three intensities by three saturations)
// and 8 blacks.
void load_default_palette() {
    static const uint8_t text_colours[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    std::memcpy(dac, text_colours, sizeof text_colours);
    for (int i = 0; i < 16; ++i) std::memset(dac + 3 * (16 + i), greys[i], 3);
    static const uint8_t intensity[3] = {63, 28, 16};
    static const uint8_t low_share[3] = {0, 50, 72}; // per cent of the intensity
    int index = 32;
    for (int ring = 0; ring < 9; ++ring) {
        int high = intensity[ring / 3];
        int low = high * low_share[ring % 3] / 100;
        for (int step = 0; step < 24; ++step) {
            // Blue to magenta to red to yellow to green to cyan and back.
            auto level = [&](int position) {
                int p = ((position % 24) + 24) % 24;
                if (p <= 4 || p >= 20) return high;
                if (p >= 8 && p <= 16) return low;
                if (p < 8) return high - (high - low) * (p - 4) / 4;
                return low + (high - low) * (p - 16) / 4;
            };
            dac[3 * index + 0] = uint8_t(level(step + 16));
            dac[3 * index + 1] = uint8_t(level(step + 8));
            dac[3 * index + 2] = uint8_t(level(step));
            ++index;
        }
    }
    std::memset(dac + 3 * 248, 0, 3 * 8);
}

void clear_text() {
    std::memset(text_cells, ' ', sizeof text_cells);
    cursor_row = 0;
    cursor_column = 0;
}

void draw_graphics_cell(int row, int column, uint8_t character) {
    for (int y = 0; y < FONT_CELL; ++y) {
        uint8_t *pixel = segment_a000 + (row * FONT_CELL + y) * VIDEO_WIDTH + column * FONT_CELL;
        for (int x = 0; x < FONT_CELL; ++x)
            pixel[x] = font_cell_lit(character, x, y) ? TELETYPE_COLOUR : 0;
    }
}

void scroll_up() {
    if (mode.load() == VIDEO_MODE_13H) {
        std::memmove(segment_a000, segment_a000 + 8 * VIDEO_WIDTH,
                     (VIDEO_HEIGHT - 8) * VIDEO_WIDTH);
        std::memset(segment_a000 + (VIDEO_HEIGHT - 8) * VIDEO_WIDTH, 0, 8 * VIDEO_WIDTH);
    } else {
        std::memmove(text_cells[0], text_cells[1], sizeof text_cells - TEXT_COLUMNS);
        std::memset(text_cells[TEXT_ROWS - 1], ' ', TEXT_COLUMNS);
    }
}

void teletype_character(uint8_t character) {
    bool graphics = mode.load() == VIDEO_MODE_13H;
    int columns = graphics ? GRAPHICS_COLUMNS : TEXT_COLUMNS;
    int rows = graphics ? GRAPHICS_ROWS : TEXT_ROWS;
    switch (character) {
    case '\n': // DOS's text streams end a line with CR LF
        cursor_column = 0;
        ++cursor_row;
        break;
    case '\r':
        cursor_column = 0;
        break;
    case '\b':
        if (cursor_column > 0) --cursor_column;
        break;
    case '\t':
        cursor_column = std::min(columns, (cursor_column / 8 + 1) * 8);
        break;
    case '\a':
        break;
    default:
        if (cursor_column >= columns) {
            cursor_column = 0;
            ++cursor_row;
        }
        if (cursor_row >= rows) {
            scroll_up();
            cursor_row = rows - 1;
        }
        if (graphics)
            draw_graphics_cell(cursor_row, cursor_column, character);
        else
            text_cells[cursor_row][cursor_column] = character;
        ++cursor_column;
        break;
    }
    if (cursor_row >= rows) {
        scroll_up();
        cursor_row = rows - 1;
    }
}

} // namespace

uint8_t *video_segment_a000() {
    return segment_a000;
}

void bios_set_video_mode(uint8_t new_mode) {
    std::lock_guard<std::mutex> lock(registers_mutex);
    // Only the two modes of this machine: anything but 13h is text.
    uint8_t shown = new_mode == VIDEO_MODE_13H ? VIDEO_MODE_13H : VIDEO_MODE_TEXT;
    if (shown == VIDEO_MODE_13H) {
        std::memset(segment_a000, 0, sizeof segment_a000);
        load_default_palette();
    }
    clear_text();
    mode.store(shown);
}

void bios_set_palette_register(uint8_t index, uint8_t value) {
    std::lock_guard<std::mutex> lock(registers_mutex);
    if (index < sizeof attribute_registers) attribute_registers[index] = value;
}

void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t *rgb) {
    std::lock_guard<std::mutex> lock(registers_mutex);
    for (unsigned i = 0; i < count && first + i < 256; ++i)
        for (int channel = 0; channel < 3; ++channel)
            dac[3 * (first + i) + channel] = rgb[3 * i + channel] & 0x3F;
}

// Video memory keeps what it holds: only a mode set clears it.
void video_reset() {
    std::lock_guard<std::mutex> lock(registers_mutex);
    load_default_palette();
    std::memset(attribute_registers, 0, sizeof attribute_registers);
    clear_text();
    mode.store(VIDEO_MODE_TEXT);
}

uint8_t video_mode() {
    return mode.load();
}

void video_read_dac(uint8_t rgb[768]) {
    std::lock_guard<std::mutex> lock(registers_mutex);
    std::memcpy(rgb, dac, sizeof dac);
}

uint8_t video_attribute_register(uint8_t index) {
    std::lock_guard<std::mutex> lock(registers_mutex);
    return index < sizeof attribute_registers ? attribute_registers[index] : 0;
}

void video_read_text(uint8_t text[TEXT_ROWS][TEXT_COLUMNS]) {
    std::lock_guard<std::mutex> lock(registers_mutex);
    std::memcpy(text, text_cells, sizeof text_cells);
}

void video_teletype(const char *text, size_t length) {
    std::lock_guard<std::mutex> lock(registers_mutex);
    for (size_t i = 0; i < length; ++i) teletype_character(uint8_t(text[i]));
}
