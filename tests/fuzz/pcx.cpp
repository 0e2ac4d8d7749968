// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary files to the PCX decoder. The input's first five bytes
// are the width, the height (both little-endian) and the palette flag; the
// rest is the file. The decoder must write nothing outside the image's own
// rows and columns of screen, must load the palette only when asked and
// only from a marker 12 and the 768 bytes after it, and must end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "machine/pc/vga.h"
#include "machine/video.h"
#include "screen/background.h"
#include "screen/screen.h"

constexpr uint8_t UNTOUCHED = 0xA5;
constexpr int VIDEO_MEMORY = 65536;

// True when the colour registers hold, shifted to six bits, the 768 bytes
// after some byte 12 past the header of the file.
static bool palette_from_file(const uint8_t *file, size_t size, const uint8_t dac[768]) {
    for (size_t marker = 128; marker + 769 <= size; ++marker) {
        if (file[marker] != 12) continue;
        size_t i = 0;
        while (i < 768 && file[marker + 1 + i] >> 2 == dac[i]) ++i;
        if (i == 768) return true;
    }
    return false;
}

static char private_path[] = "/tmp/pixor-fuzz-pcx-XXXXXX";
static std::string input_name;

static void remove_private_directory() {
    unlink(input_name.c_str());
    rmdir(private_path);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (input_name.empty()) {
        if (mkdtemp(private_path) == nullptr) std::abort();
        input_name = std::string(private_path) + "/input.pcx";
        std::atexit(remove_private_directory);
    }
    if (size < 5) return 0;
    uint16_t width = uint16_t(data[0] | data[1] << 8);
    uint16_t height = uint16_t(data[2] | data[3] << 8);
    uint8_t flag = data[4];
    // Bounded work: a wide, tall image of a short file is all runs of 255.
    if (uint32_t(width) * height > (1u << 20)) return 0;

    FILE *file = std::fopen(input_name.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 5 && std::fwrite(data + 5, 1, size - 5, file) != size - 5) std::abort();
    std::fclose(file);

    // Width 0 still stores each pixel before it moves to the next row.
    int columns = width == 0 ? 1 : width;
    uint8_t *memory = video_segment_a000();
    std::memset(memory, UNTOUCHED, VIDEO_MEMORY);
    // A reset VGA holds the default colours: the DAC is unwritten while it
    // still does.
    video_reset();
    static uint8_t start_dac[768];
    video_read_dac(start_dac);
    load_pcx_screen(input_name.c_str(), width, height, flag);

    for (int offset = 0; offset < VIDEO_MEMORY; ++offset) {
        if (memory[offset] == UNTOUCHED) continue;
        int row = offset / SCREEN_WIDTH, column = offset % SCREEN_WIDTH;
        // A row as wide as the screen or wider goes on in the next screen row.
        bool in_image = columns >= SCREEN_WIDTH
                            ? height > 0 && offset < (height - 1) * SCREEN_WIDTH + columns
                            : row < height && column < columns;
        if (offset >= SCREEN_BYTES) in_image = false;
        if (!in_image) std::abort();
    }
    uint8_t dac[768];
    video_read_dac(dac);
    if (std::memcmp(dac, start_dac, sizeof dac) != 0 &&
        (flag == 0 || !palette_from_file(data + 5, size - 5, dac)))
        std::abort();
    return 0;
}
