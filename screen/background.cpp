// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/background.h"

#include <cstdio>

#include "machine/console.h"
#include "machine/files.h"
#include "machine/process.h"
#include "machine/video.h"
#include "screen/screen.h"

constexpr int PCX_HEADER_BYTES = 128;
constexpr int PCX_PALETTE_MARKER = 12;
constexpr int PALETTE_BYTES = 768;

void set_video_mode(uint8_t mode) {
    bios_set_palette_register(0x12, 0x07);
    bios_set_video_mode(mode);
}

// Past the end of the file every byte reads as 255: a code byte of 255 is a
// run of 63 pixels of colour 255, so a short file fills the rest of the image.
static uint8_t next_byte(FILE *file) {
    int byte = std::fgetc(file);
    return byte == EOF ? 255 : uint8_t(byte);
}

void load_pcx_screen(const char *name, uint16_t width, uint16_t height, uint8_t palette_flag) {
    // A directory or a FIFO of that name cannot be loaded either.
    FILE *file = open_regular_file(name, true);
    if (file == nullptr) {
        console_printf("Error cannot load pcx file !\n\n");
        console_printf("File Missing (%s)\n\n", name);
        console_wait_key();
        dos_exit(1);
    }
    for (int i = 0; i < PCX_HEADER_BYTES; ++i) next_byte(file);

    // Wider than 16 bits, so that a run near row 65535 cannot wrap around.
    long column = 0;
    long row = 0;
    auto store = [&](uint8_t value) {
        long offset = row * SCREEN_WIDTH + column;
        if (row < height && offset < SCREEN_BYTES) screen[offset] = value;
        if (++column >= width) {
            column = 0;
            ++row;
        }
    };
    while (row < height) {
        uint8_t code = next_byte(file);
        if ((code & 0xC0) == 0xC0) {
            int count = code & 0x3F;
            uint8_t value = next_byte(file);
            // The row test waits for the next code byte: a run always ends.
            for (int i = 0; i < count; ++i) store(value);
        } else {
            store(code);
        }
    }

    if (palette_flag != 0) {
        int marker = std::fgetc(file);
        uint8_t palette[PALETTE_BYTES];
        bool whole = marker == PCX_PALETTE_MARKER &&
                     std::fread(palette, 1, PALETTE_BYTES, file) == PALETTE_BYTES;
        if (whole) {
            for (uint8_t &value : palette) value = uint8_t(value >> 2);
            bios_set_dac_block(0, 256, palette);
        }
    }
    std::fclose(file);
}

void load_background() {
    set_video_mode(VIDEO_MODE_13H);
    load_pcx_screen("PIXOR.pcx", SCREEN_WIDTH, SCREEN_HEIGHT, 1);
}
