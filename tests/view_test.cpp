// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/view.h"

#include <random>

#include "app/state.h"
#include "screen/draw.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/tiles.h"

namespace {

// The colour of pixel (x, y) of the picture in outdata.
uint8_t picture_pixel(int x, int y) {
    return uint8_t(tile_pixel(outdata, x, y));
}

// The screen after drawing pairs byte pairs from start with the first tile
// row at top: pair k is line k % 8 of tile k / 8, tiles 20 to a row.
std::vector<uint8_t> expected_view(int start, int pairs, int top) {
    std::vector<uint8_t> expected = snapshot();
    for (int k = 0; k < pairs; ++k) {
        int tile = k / 8;
        int x = 80 + 8 * (tile % 20);
        int y = top + 8 * (tile / 20) + k % 8;
        if (y >= SCREEN_HEIGHT) continue;
        uint8_t low = outdata[start + 2 * k], high = outdata[start + 2 * k + 1];
        for (int i = 0; i < 8; ++i)
            expected[size_t(x + i + SCREEN_WIDTH * y)] =
                uint8_t(((high >> (7 - i)) & 1) << 1 | ((low >> (7 - i)) & 1));
    }
    return expected;
}

class ViewTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        std::mt19937 random(7);
        for (int i = 0; i < OUTDATA_SIZE; ++i) outdata[i] = uint8_t(random());
    }
};

TEST_F(ViewTest, AFullViewShowsTheTileRowsFromTheStartOffset) {
    picture_size = 32000;
    for (int offset : {0, 320, 26240}) {
        SCOPED_TRACE(offset);
        reset_screen();
        std::vector<uint8_t> before = snapshot();
        draw_picture(int16_t(offset), 5760, 32);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                bool in_view = x >= 80 && x <= 239 && y >= 32 && y <= 175;
                uint8_t expected = in_view ? picture_pixel(x - 80, y - 32 + offset / 320 * 8)
                                           : before[size_t(x + SCREEN_WIDTH * y)];
                ASSERT_EQ(at(x, y), expected) << x << ", " << y;
            }
    }
}

TEST_F(ViewTest, TheCountIsCutToThePictureSize) {
    struct Case {
        int16_t size, start, count, top;
        int pairs; // tile lines drawn
    };
    const Case cases[] = {
        {0, 0, 5760, 32, 0},       {1000, 0, 5760, 32, 500},
        {7, 0, 5760, 32, 4},       // the fourth line takes byte 7 as its high plane
        {640, 320, 5760, 32, 320}, // start is not counted: bytes past the picture show
        {5760, 0, 320, 168, 160},  {6000, 5440, 320, 168, 160},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        reset_screen();
        picture_size = c.size;
        std::vector<uint8_t> expected = expected_view(c.start, c.pairs, c.top);
        draw_picture(c.start, c.count, c.top);
        EXPECT_EQ(differences(expected), "");
    }

    // 500 lines: three tile rows, then tiles 0 and 1 and four lines of tile 2.
    reset_screen();
    picture_size = 1000;
    draw_picture(0, 5760, 32);
    EXPECT_NE(at(96, 59), background_at(96, 59));
    EXPECT_EQ(at(96, 60), background_at(96, 60));
    EXPECT_EQ(at(104, 56), background_at(104, 56));
}

TEST_F(ViewTest, DrawingStopsAtTheEndOfOutdata) {
    picture_size = 32000;
    std::vector<uint8_t> expected = expected_view(31680, 160, 32);
    draw_picture(31680, 5760, 32);
    EXPECT_EQ(differences(expected), "");

    reset_screen();
    std::vector<uint8_t> before = snapshot();
    draw_picture(31999, 2, 32); // the pair would take the byte past the end
    EXPECT_EQ(differences(before), "");
}

TEST_F(ViewTest, TileRowsBelowTheScreenAreNotDrawn) {
    picture_size = 5760;
    std::vector<uint8_t> expected = expected_view(0, 2880, 176);
    draw_picture(0, 5760, 176);
    EXPECT_EQ(differences(expected), "");
}

TEST_F(ViewTest, ScrollingMovesTheViewOneTileRowAndClearsTheFreedRow) {
    std::mt19937 random(3);
    for (int i = 0; i < SCREEN_BYTES; ++i) screen[i] = uint8_t(random());
    std::vector<uint8_t> before = snapshot();
    auto old = [&](int x, int y) { return before[size_t(x + SCREEN_WIDTH * y)]; };

    struct Case {
        uint8_t direction;
        int shift; // rows the contents move down
    };
    for (Case c : {Case{1, 8}, Case{0, -8}, Case{2, -8}, Case{255, -8}}) {
        SCOPED_TRACE(int(c.direction));
        std::copy(before.begin(), before.end(), screen);
        scroll_view(c.direction);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                uint8_t expected = old(x, y);
                if (x >= 80 && x <= 239 && y >= 32 && y <= 175) {
                    int from = y - c.shift;
                    expected = from >= 32 && from <= 175 ? old(x, from) : 0;
                }
                ASSERT_EQ(at(x, y), expected) << x << ", " << y;
            }
    }

    // Down and back up: the bottom tile row is lost.
    std::copy(before.begin(), before.end(), screen);
    scroll_view(1);
    scroll_view(0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            bool lost = x >= 80 && x <= 239 && y >= 168 && y <= 175;
            ASSERT_EQ(at(x, y), lost ? 0 : old(x, y)) << x << ", " << y;
        }
}

TEST_F(ViewTest, TheMagnifierSitsOnTheSlotsCell) {
    struct Case {
        int16_t slot, x, y;
    };
    for (Case c : {Case{0, 79, 178}, Case{1, 87, 178}, Case{19, 231, 178}, Case{20, 79, 189},
                   Case{39, 231, 189}}) {
        int16_t slot = c.slot, x = -1, y = -1;
        album_cursor(slot, x, y, 500, 500, 0); // the mouse is ignored
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(x, c.x) << "slot " << c.slot;
        EXPECT_EQ(y, c.y) << "slot " << c.slot;
    }
}

TEST_F(ViewTest, TheMouseSelectsTheCellUnderIt) {
    struct Case {
        int16_t mouse_x, mouse_y, slot, x, y;
    };
    for (Case c : {Case{87, 182, 0, 79, 178}, Case{88, 183, 21, 87, 189},
                   Case{239, 199, 39, 231, 189}, Case{80, 170, 0, 79, 178}}) {
        int16_t slot = 5, x = -1, y = -1;
        album_cursor(slot, x, y, c.mouse_x, c.mouse_y, 1);
        EXPECT_EQ(slot, c.slot) << c.mouse_x << ", " << c.mouse_y;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // Every pixel of the strip belongs to the cell of its column and row.
    for (int16_t mouse_y = 170; mouse_y <= 199; ++mouse_y)
        for (int16_t mouse_x = 80; mouse_x <= 239; ++mouse_x) {
            int16_t slot = -1, x, y;
            album_cursor(slot, x, y, mouse_x, mouse_y, 1);
            ASSERT_EQ(slot, (mouse_x - 80) / 8 + (mouse_y >= 183 ? 20 : 0));
        }
}

// In the second strip row the magnifier reaches rows 200 and 201, which are
// neither drawn, saved nor restored.
TEST_F(ViewTest, TheMagnifierInTheSecondRowIsCutAtTheBottomOfTheScreen) {
    int16_t slot = 0, x, y;
    album_cursor(slot, x, y, 239, 199, 1);
    ASSERT_EQ(slot, 39);
    std::vector<uint8_t> before = snapshot();
    std::fill(std::begin(magnifier_save), std::end(magnifier_save), 0xEE);
    copy_rect(x, y, 13, 13, 0, magnifier_save, 0);
    draw_sprite(x, y, sprite_magnifier);
    for (int i = 0; i < 13; ++i)
        for (int j = 0; j < 13; ++j) {
            uint8_t saved = magnifier_save[i * 13 + j];
            if (j >= 11)
                EXPECT_EQ(saved, 0xEE) << i << ", " << j;
            else
                EXPECT_EQ(saved, before[size_t(x + i + SCREEN_WIDTH * (y + j))]) << i << ", " << j;
        }
    // Row 10 of the magnifier, "........30123", on the last screen row.
    EXPECT_EQ(at(239, 199), 3);
    EXPECT_EQ(at(241, 199), 1);
    EXPECT_EQ(at(243, 199), 3);
    copy_rect(x, y, 13, 13, 1, magnifier_save, 0);
    EXPECT_EQ(differences(before), "");
}

} // namespace
