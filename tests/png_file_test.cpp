// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG writer of the machine's host side: every kind it writes, read back
// by Pillow, and failures that keep the old file.
#include "common/png_file.h"

#include "tests/support/album_support.h"

namespace {

// Checks the PNG writer from both ends: images it accepts are written and decoded again by a
// separate reader, and images it refuses must leave the disk as it was. Both tests run a table of
// cases through write_png_file, building a new PngImage for each case. The image only points at
// its rows, palette and texts, so the arrays behind those pointers have to outlive the call.
// Accepted images take their pixels from samples(), which also serve as the expected result.
class PngFileTest : public ProgramTest {};

// A width x height image whose sample at (x, y, k) is a function of all three,
// below limit.
std::vector<uint8_t> samples(int width, int height, int per_pixel, int limit) {
    std::vector<uint8_t> bytes;
    // x counts samples, not pixels: an rgb row of 13 pixels runs to x = 38. With limit 2 the
    // formula gives a checkerboard, so a shifted bit or a swapped row shows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * per_pixel; ++x)
            bytes.push_back(uint8_t((x * 7 + y * 13) % limit));
    return bytes;
}

TEST_F(PngFileTest, WritesGreyRgbAndIndexedAtEachDepth) {
    const uint8_t palette[4][3] = {{1, 2, 3}, {40, 50, 60}, {200, 100, 0}, {9, 99, 255}};
    uint8_t big_palette[256][3];
    for (int i = 0; i < 256; ++i)
        big_palette[i][0] = big_palette[i][1] = big_palette[i][2] = uint8_t(255 - i);
    struct Case {
        const char *file;
        PngKind kind;
        int depth, per_pixel, palette_size;
        const char *mode;
        int colour_type;
    } cases[] = {
        {"grey.png", PngKind::grey, 8, 1, 0, "L", 0},
        {"rgb.png", PngKind::rgb, 8, 3, 0, "RGB", 2},
        {"one.png", PngKind::indexed, 1, 1, 2, "P", 3},
        {"two.png", PngKind::indexed, 2, 1, 4, "P", 3},
        {"four.png", PngKind::indexed, 4, 1, 3, "P", 3},
        {"eight.png", PngKind::indexed, 8, 1, 256, "P", 3},
    };
    const int width = 13, height = 5; // rows that end inside a byte at depths 1, 2, 4
    PngText texts[] = {{"Title", "a test"}, {"Slot", "7"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // An index has to stay below the palette size, not just fit the depth: four.png has 3
        // colours, so its samples are 0 to 2 although 4 bits could hold 15.
        int limit = c.kind == PngKind::indexed ? c.palette_size : 256;
        std::vector<uint8_t> pixels = samples(width, height, c.per_pixel, limit);
        std::vector<const uint8_t *> rows;
        // Input rows hold one byte per sample even at depth 1, so the stride is 13 bytes for grey
        // and indexed images and 39 for rgb.
        for (int y = 0; y < height; ++y) rows.push_back(pixels.data() + y * width * c.per_pixel);
        PngImage image;
        image.kind = c.kind;
        image.width = width;
        image.height = height;
        image.bit_depth = c.depth;
        image.rows = rows.data();
        image.palette = c.palette_size == 256 ? big_palette : palette;
        image.palette_size = c.palette_size;
        image.texts = texts;
        image.text_count = 2;
        std::string reason;
        ASSERT_TRUE(write_png_file(c.file, image, &reason)) << reason;
        PngRead png = read_pngs({c.file})[0];
        EXPECT_EQ(png.mode, c.mode);
        EXPECT_EQ(png.bit_depth, c.depth);
        EXPECT_EQ(png.colour_type, c.colour_type);
        EXPECT_EQ(png.width, width);
        EXPECT_EQ(png.height, height);
        // For indexed images this compares palette indices, not colours; the colours are checked
        // below.
        EXPECT_EQ(png.pixels, pixels);
        EXPECT_EQ(png.text.at("Title"), "a test");
        EXPECT_EQ(png.text.at("Slot"), "7");
        if (c.kind == PngKind::indexed) {
            // The palette reads back flat, three values per colour. A size mismatch has to stop
            // here, before the loop indexes it.
            ASSERT_EQ(png.palette.size(), size_t(3 * c.palette_size));
            for (int i = 0; i < c.palette_size; ++i)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(png.palette[size_t(3 * i + k)], int(image.palette[i][k]));
        }
    }
}

// An image that is none of the kinds, or a file that cannot be made: false,
// the reason, and the old file as it was.
TEST_F(PngFileTest, FailsWithTheReasonAndKeepsTheOldFile) {
    write_file("old.png", bytes_of("old"));
    const uint8_t palette[2][3] = {{0, 0, 0}, {255, 255, 255}};
    // The 2 is outside a palette of two colours, which the first case relies on.
    uint8_t row[4] = {0, 1, 2, 1};
    const uint8_t *rows[] = {row};
    struct Case {
        const char *file;
        PngKind kind;
        int width, depth, palette_size;
        const char *says;
    } cases[] = {
        {"old.png", PngKind::indexed, 4, 1, 2, "an index outside the palette"},
        {"old.png", PngKind::indexed, 4, 3, 2, "an index depth not 1, 2, 4, 8"},
        {"old.png", PngKind::indexed, 4, 1, 3, "a palette that does not fit the depth"},
        {"old.png", PngKind::grey, 4, 16, 0, "not 8 bits deep"},
        {"old.png", PngKind::grey, 0, 8, 0, "an image without pixels"},
        {"nowhere/new.png", PngKind::grey, 4, 8, 0, "cannot create nowhere/new.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        PngImage image;
        image.kind = c.kind;
        image.width = c.width;
        // One row, because rows holds a single pointer.
        image.height = 1;
        image.bit_depth = c.depth;
        image.rows = rows;
        image.palette = palette;
        image.palette_size = c.palette_size;
        // Fresh for each case, so an earlier message cannot satisfy the search below.
        std::string reason;
        EXPECT_FALSE(write_png_file(c.file, image, &reason));
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        EXPECT_EQ(text_of(read_file("old.png")), "old");
    }
}

} // namespace
