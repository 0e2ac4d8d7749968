// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album sheet: the album's pictures on one page, each over its slot
// number.
#include <algorithm>
#include <cstdio>

#include "album/tool.h"
#include "app/state.h"
#include "common/counted.h"
#include "common/font.h"

namespace {

constexpr int DEFAULT_COLUMNS = 8;
// Paper around the page's edge and between the cells.
constexpr int SPACING = 8;
// Paper between a picture and its label.
constexpr int LABEL_GAP = 2;
constexpr uint8_t PAPER = 0, INK = SHADES - 1;
// The page at its scale, checked before it is built: 128 Mi pixels, about
// the most that common image readers open by default (every sheet of
// forty camera pictures up to --scale 10 fits), held in memory twice at
// most.
constexpr long long MAX_PAGE_PIXELS = 1LL << 27;

void draw_text(Picture *page, int x, int y, const std::string &text) {
    for (size_t k = 0; k < text.size(); ++k)
        for (int row = 0; row < FONT_CELL; ++row)
            for (int column = 0; column < FONT_CELL; ++column)
                if (font_cell_lit(uint8_t(text[k]), column, row))
                    page->shades[size_t(y + row) * size_t(page->width) + size_t(x) + k * FONT_CELL +
                                 size_t(column)] = INK;
}

// A page of pictures in rows of columns, each at the top of its cell and
// its slot number centred under the space the tallest one takes.
struct Layout {
    int columns = 1, tallest = 0, cell_height = 0;
    int width = 0, lines = 0; // the page's, before any --scale
};

Layout layout_of(const std::vector<int> &slots, const std::vector<Picture> &pictures, int columns) {
    Layout layout;
    layout.columns = columns;
    for (int slot : slots) layout.tallest = std::max(layout.tallest, pictures[size_t(slot)].lines);
    int across = std::min(columns, int(slots.size()));
    int rows = (int(slots.size()) + columns - 1) / columns;
    layout.cell_height = layout.tallest + LABEL_GAP + FONT_CELL;
    layout.width = SPACING + across * (PICTURE_WIDTH + SPACING);
    layout.lines = SPACING + rows * (layout.cell_height + SPACING);
    return layout;
}

// A cell for each slot: its picture (none for an empty or unreadable slot)
// and its label.
Picture lay_out(const std::vector<int> &slots, const std::vector<Picture> &pictures,
                const Layout &layout) {
    Picture page;
    page.width = layout.width;
    page.lines = layout.lines;
    page.shades.assign(size_t(page.width) * size_t(page.lines), PAPER);
    for (size_t n = 0; n < slots.size(); ++n) {
        const Picture &picture = pictures[size_t(slots[n])];
        int left = SPACING + int(n) % layout.columns * (PICTURE_WIDTH + SPACING);
        int top = SPACING + int(n) / layout.columns * (layout.cell_height + SPACING);
        for (int y = 0; y < picture.lines; ++y)
            std::copy_n(&picture.shades[size_t(y) * PICTURE_WIDTH], PICTURE_WIDTH,
                        &page.shades[size_t(top + y) * size_t(page.width) + size_t(left)]);
        std::string label = std::to_string(slots[n]);
        int label_width = int(label.size()) * FONT_CELL;
        draw_text(&page, left + (PICTURE_WIDTH - label_width) / 2, top + layout.tallest + LABEL_GAP,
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

    std::vector<Picture> pictures;
    status =
        read_slot_pictures("sheet", slots, "its cell blank", &pictures) ? EXIT_DONE : EXIT_FAILED;
    int shown_pictures = 0;
    for (int slot : slots) shown_pictures += pictures[size_t(slot)].lines != 0;
    if (shown_pictures == 0) return nothing_written("sheet", all);
    Layout layout = layout_of(slots, pictures, int(columns));
    long long width = 1LL * layout.width * scale, lines = 1LL * layout.lines * scale;
    if (width * lines > MAX_PAGE_PIXELS) {
        tool_error("sheet: a page of %lld x %lld is more pixels than a page may hold (%lld): "
                   "fewer slots, other --columns or a smaller --scale",
                   width, lines, MAX_PAGE_PIXELS);
        return EXIT_FAILED;
    }

    Picture page = lay_out(slots, pictures, layout);
    std::string shown = numbers_text(slots), reason;
    std::vector<PngText> texts = {{"Title", "PIXOR album"},
                                  {"Slots", shown.c_str()},
                                  {"Palette", palette.name.c_str()},
                                  {"Software", "pixor-album"}};
    if (!write_picture_png(path, page, palette, scale, texts, &reason, look)) {
        tool_error("sheet: %s", reason.c_str());
        return EXIT_FAILED;
    }
    tool_note("%s: %s, %lld x %lld", path.c_str(), counted(shown_pictures, "picture").c_str(),
              width, lines);
    return status;
}
