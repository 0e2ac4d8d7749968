// SPDX-License-Identifier: GPL-3.0-or-later
// PCX export: version 5, one 8-bit plane, run-length encoded, with the
// 256-colour palette at the end.
#include <vector>

#include "export/export.h"
#include "export/palette.h"
#include "export/region.h"
#include "machine/console.h"
#include "machine/files.h"

constexpr int PCX_HEADER = 128;
constexpr int PCX_LONGEST_RUN = 63;
constexpr uint8_t PCX_PALETTE_MARKER = 12;

// Encodes one line as runs of two bytes each, count then value; returns the
// number of bytes. Single pixels are runs of one too, never bare bytes.
static int encode_pcx_line(const uint8_t *line, int width, uint8_t *encoded) {
    int length = 0;
    int x = 0;
    while (x < width) {
        uint8_t value = line[x];
        int run = 1;
        while (x + run < width && line[x + run] == value && run < PCX_LONGEST_RUN) ++run;
        encoded[length++] = uint8_t(0xC0 + run);
        encoded[length++] = value;
        x += run;
    }
    return length;
}

void export_pcx(int16_t slot, int16_t x0, int16_t y0, int16_t width, int16_t height) {
    char name[EXPORT_NAME_SIZE];
    export_file_name(name, slot, ".PCX");
    if (!region_inside_outdata(name, x0, y0, width, height)) return;
    // An image of no rows is refused by the usual readers: an empty region
    // writes no file and the slot's earlier export stays.
    if (height == 0) {
        console_error("pixor: %s not written: the region has no pixel rows\n", name);
        return;
    }

    uint8_t header[PCX_HEADER] = {};
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    put16(header + 8, uint32_t(width - 1));
    put16(header + 10, uint32_t(height - 1));
    put16(header + 12, 320);
    put16(header + 14, 200);
    header[65] = 1;
    put16(header + 66, uint32_t(width));
    put16(header + 68, 1);

    uint8_t palette[1 + 256 * 3] = {PCX_PALETTE_MARKER};
    for (int index = 0; index < EXPORT_COLOURS; ++index)
        for (int component = 0; component < 3; ++component)
            palette[1 + index * 3 + component] = export_palette[index][component];

    FileReplacement file;
    if (!replace_begin(&file, name, "w+b")) return;
    std::fwrite(header, 1, sizeof header, file.stream);
    std::vector<uint8_t> line(static_cast<size_t>(width));
    std::vector<uint8_t> encoded(static_cast<size_t>(width) * 2);
    for (int y = 0; y < height; ++y) {
        read_region_line(x0, y0, y, width, line.data());
        int length = encode_pcx_line(line.data(), width, encoded.data());
        std::fwrite(encoded.data(), 1, size_t(length), file.stream);
    }
    std::fwrite(palette, 1, sizeof palette, file.stream);
    replace_commit(&file);
}
