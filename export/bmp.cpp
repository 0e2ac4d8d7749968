// SPDX-License-Identifier: GPL-3.0-or-later
// BMP export: an uncompressed 8-bit bitmap, rows stored bottom-up.
#include <vector>

#include "export/export.h"
#include "export/palette.h"
#include "export/region.h"
#include "machine/console.h"
#include "machine/files.h"

constexpr int BMP_FILE_HEADER = 14;
constexpr int BMP_INFO_HEADER = 40;
constexpr int BMP_COLOUR_TABLE = 256 * 4;
constexpr int BMP_PIXEL_OFFSET = BMP_FILE_HEADER + BMP_INFO_HEADER + BMP_COLOUR_TABLE;

void export_bmp(int16_t slot, int16_t x0, int16_t y0, int16_t width, int16_t height) {
    char name[EXPORT_NAME_SIZE];
    export_file_name(name, slot, ".BMP");
    if (!region_inside_outdata(name, x0, y0, width, height)) return;
    // A bitmap of no rows is refused by the usual readers: an empty region
    // writes no file and the slot's earlier export stays.
    if (height == 0) {
        console_error("pixor: %s not written: the region has no pixel rows\n", name);
        return;
    }

    uint8_t head[BMP_PIXEL_OFFSET] = {};
    head[0] = 'B';
    head[1] = 'M';
    put32(head + 2, uint32_t(BMP_PIXEL_OFFSET + width * height));
    put32(head + 10, BMP_PIXEL_OFFSET);
    put32(head + 14, BMP_INFO_HEADER);
    put32(head + 18, uint32_t(width));
    put32(head + 22, uint32_t(height));
    put16(head + 26, 1);
    put16(head + 28, 8);
    // Colours used and important: 4, although the table has all 256 entries.
    put32(head + 46, EXPORT_COLOURS);
    put32(head + 50, EXPORT_COLOURS);
    uint8_t *table = head + BMP_FILE_HEADER + BMP_INFO_HEADER;
    for (int index = 0; index < EXPORT_COLOURS; ++index) {
        table[index * 4 + 0] = export_palette[index][2];
        table[index * 4 + 1] = export_palette[index][1];
        table[index * 4 + 2] = export_palette[index][0];
    }

    FileReplacement file;
    if (!replace_begin(&file, name, "w+b")) return;
    std::fwrite(head, 1, sizeof head, file.stream);
    // Bottom line first. Each line is found by the pixel rule, so a height
    // that is not a multiple of 8 starts inside the last tile row.
    std::vector<uint8_t> line(static_cast<size_t>(width));
    for (int y = height - 1; y >= 0; --y) {
        read_region_line(x0, y0, y, width, line.data());
        std::fwrite(line.data(), 1, line.size(), file.stream);
    }
    replace_commit(&file);
}
