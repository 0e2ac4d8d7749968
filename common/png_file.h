// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a PNG file: grey or RGB at 8 bits, or colour indices into a
// palette at 1, 2, 4 or 8 bits, with optional text chunks. The file is
// replaced whole (common/file_replacement.h): on any failure the old file
// stays.
#pragma once

#include <cstdint>
#include <string>

enum class PngKind { grey, rgb, indexed };

struct PngText {
    const char *key; // 1 to 79 Latin-1 characters
    const char *text;
};

struct PngImage {
    PngKind kind = PngKind::grey;
    int width = 0;
    int height = 0;
    // 8 for grey and rgb; 1, 2, 4 or 8 for indexed.
    int bit_depth = 8;
    // height rows, top first, of width samples: one byte a pixel (a grey
    // level or a colour index, never above the palette's last entry), three
    // (red, green, blue) for rgb.
    const uint8_t *const *rows = nullptr;
    // indexed only: palette_size colours (1 to 2^bit_depth) of red, green, blue.
    const uint8_t (*palette)[3] = nullptr;
    int palette_size = 0;
    const PngText *texts = nullptr;
    int text_count = 0;
    // The size the pixels are meant to be shown at, or 0 for none.
    int pixels_per_metre = 0;
};

// Writes image to the file name. Returns false, with the reason in *reason
// ("cannot write NAME: ..."), when the image is not one of the kinds above
// or the file cannot be written. Nothing is printed.
bool write_png_file(const char *name, const PngImage &image, std::string *reason);
