// SPDX-License-Identifier: GPL-3.0-or-later
// GBR export: a tile-editor object file holding the region as 8 x 8 tiles,
// one byte per pixel.
#include <cstring>

#include "export/export.h"
#include "export/region.h"
#include "machine/console.h"
#include "machine/files.h"

constexpr int GBR_OBJECT_HEADER = 8;
constexpr int GBR_PRODUCER_DATA = 120;
constexpr int GBR_TILE_HEAD = 40;
constexpr int GBR_HEAD =
    4 + GBR_OBJECT_HEADER + GBR_PRODUCER_DATA + GBR_OBJECT_HEADER + GBR_TILE_HEAD;

// A fixed-width text field: the text, then zeros to the end of the field.
static void put_text(uint8_t *field, int width, const char *text) {
    std::memset(field, 0, size_t(width));
    std::memcpy(field, text, std::strlen(text));
}

void export_gbr(int16_t slot, int16_t x0, int16_t y0, int16_t width, int16_t height) {
    char name[EXPORT_NAME_SIZE];
    export_file_name(name, slot, ".GBR");
    if (!region_inside_outdata(name, x0, y0, width, height)) return;
    // A height that ends inside a tile row still gets that tile row whole,
    // its lines below the region in colour 0: tiles are the format's unit,
    // every pixel of the region is kept, and the tile count and data length
    // count the tiles written.
    int tile_rows = (height + 7) / 8;
    int tile_columns = width / 8;
    int tiles = tile_rows * tile_columns;
    // A tile set of no tiles is not written; the slot's earlier export stays.
    if (tiles == 0) {
        console_error("pixor: %s not written: the region has no pixel rows\n", name);
        return;
    }

    uint8_t head[GBR_HEAD] = {'G', 'B', 'O', '0'};
    uint8_t *producer = head + 4;
    put16(producer + 0, 1);
    put16(producer + 2, 0);
    put32(producer + 4, GBR_PRODUCER_DATA);
    put_text(producer + 8, 30, "PIXOR");
    put_text(producer + 38, 10, "1.3");
    put_text(producer + 48, 80, "Gameboy printer emulator.");
    uint8_t *tile_data = producer + GBR_OBJECT_HEADER + GBR_PRODUCER_DATA;
    put16(tile_data + 0, 2);
    put16(tile_data + 2, 1);
    put32(tile_data + 4, uint32_t(GBR_TILE_HEAD + tiles * 64));
    put_text(tile_data + 8, 30, "Photo Data");
    put16(tile_data + 38, 8);
    put16(tile_data + 40, 8);
    put16(tile_data + 42, uint32_t(tiles));
    const uint8_t colour_set[4] = {0, 1, 2, 3};
    std::memcpy(tile_data + 44, colour_set, sizeof colour_set);

    FileReplacement file;
    if (!replace_begin(&file, name, "w+b")) return;
    std::fwrite(head, 1, sizeof head, file.stream);
    // The tiles of a tile row lie one after the other in outdata, so the
    // row is one run of tile lines, 2 bytes each: 8 lines a tile.
    for (int row = 0; row < tile_rows; ++row) {
        int position = x0 * TILE_BYTES + (y0 + row) * TILE_ROW_BYTES;
        for (int tile_line = 0; tile_line < tile_columns * 8; ++tile_line) {
            uint8_t pixels[8] = {};
            if (row * 8 + tile_line % 8 < height)
                for (int bit = 0; bit < 8; ++bit)
                    pixels[bit] = tile_line_pixel(position, uint8_t(0x80 >> bit));
            std::fwrite(pixels, 1, sizeof pixels, file.stream);
            position += 2;
        }
    }
    replace_commit(&file);
}
