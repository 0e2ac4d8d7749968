// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album sheet: the album's pictures on one page, each over its slot
// number.
#include <algorithm>
#include <cstdio>

#include "album/tool.h"
#include "app/state.h"
#include "common/font.h"

namespace {

constexpr int DEFAULT_COLUMNS = 8;
// Paper around the page's edge and between the cells.
constexpr int SPACING = 8;
// Paper between a picture and its label.
constexpr int LABEL_GAP = 2;
constexpr uint8_t PAPER = 0, INK = SHADES - 1;

// One cell: a picture (none for an empty or unreadable slot) and its label.
struct Cell {
    int slot;
    Picture picture;
};

void draw_text(Picture *page, int x, int y, const std::string &text) {
    for (size_t k = 0; k < text.size(); ++k)
        for (int row = 0; row < FONT_CELL; ++row)
            for (int column = 0; column < FONT_CELL; ++column)
                if (font_cell_lit(uint8_t(text[k]), column, row))
                    page->shades[size_t(y + row) * size_t(page->width) + size_t(x) + k * FONT_CELL +
                                 size_t(column)] = INK;
}

// The cells in rows of columns, each picture at the top of its cell and
// its slot number centred under the space the tallest one takes.
Picture lay_out(const std::vector<Cell> &cells, int columns) {
    int tallest = 0;
    for (const Cell &cell : cells) tallest = std::max(tallest, cell.picture.lines);
    int across = std::min(columns, int(cells.size()));
    int rows = (int(cells.size()) + columns - 1) / columns;
    int cell_height = tallest + LABEL_GAP + FONT_CELL;
    Picture page;
    page.width = SPACING + across * (PICTURE_WIDTH + SPACING);
    page.lines = SPACING + rows * (cell_height + SPACING);
    page.shades.assign(size_t(page.width) * size_t(page.lines), PAPER);
    for (size_t n = 0; n < cells.size(); ++n) {
        const Cell &cell = cells[n];
        int left = SPACING + int(n) % columns * (PICTURE_WIDTH + SPACING);
        int top = SPACING + int(n) / columns * (cell_height + SPACING);
        for (int y = 0; y < cell.picture.lines; ++y)
            std::copy_n(&cell.picture.shades[size_t(y) * PICTURE_WIDTH], PICTURE_WIDTH,
                        &page.shades[size_t(top + y) * size_t(page.width) + size_t(left)]);
        std::string label = std::to_string(cell.slot);
        int label_width = int(label.size()) * FONT_CELL;
        draw_text(&page, left + (PICTURE_WIDTH - label_width) / 2, top + tallest + LABEL_GAP,
                  label);
    }
    return page;
}

} // namespace

int command_sheet(const Arguments &arguments) {
    std::vector<int> slots;
    bool all;
    if (!parse_slots("sheet", arguments.words, false, &slots, &all)) return EXIT_USAGE;
    long columns = DEFAULT_COLUMNS;
    if (!number_option("sheet", arguments, "columns", 1, ALBUM_SLOTS, &columns)) return EXIT_USAGE;
    int scale, status = EXIT_USAGE;
    Palette palette;
    std::string path;
    if (!scale_option("sheet", arguments, &scale) ||
        !palette_option("sheet", arguments, &palette, &status) ||
        !output_file_option("sheet", arguments, &path, &status))
        return status;
    Look look;
    if (!look_option("sheet", arguments, &palette, &scale, &look)) return EXIT_USAGE;
    if (!read_album_slots("sheet", all, &slots)) return EXIT_FAILED;

    status = EXIT_DONE;
    std::vector<Cell> cells;
    int pictures = 0;
    for (int slot : slots) {
        Cell cell = {slot, {}};
        bool whole = true;
        if (album[slot].size == 0)
            tool_note("sheet: slot %d is empty, its cell blank", slot);
        else if (!read_slot_picture("sheet", slot, &cell.picture, &whole) || !whole)
            status = EXIT_FAILED;
        pictures += cell.picture.lines != 0;
        cells.push_back(std::move(cell));
    }
    if (pictures == 0) {
        tool_error("sheet: no pictures in %s, nothing written",
                   all ? "the album" : "the slots given");
        return EXIT_FAILED;
    }

    Picture page = lay_out(cells, int(columns));
    std::string shown = numbers_text(slots), reason;
    std::vector<PngText> texts = {{"Title", "PIXOR album"},
                                  {"Slots", shown.c_str()},
                                  {"Palette", palette.name.c_str()},
                                  {"Software", "pixor-album"}};
    if (!write_picture_png(path, page, palette, scale, texts, &reason, look)) {
        tool_error("sheet: %s", reason.c_str());
        return EXIT_FAILED;
    }
    tool_note("%s: %d pictures, %d x %d", path.c_str(), pictures, page.width * scale,
              page.lines * scale);
    return status;
}
