#include "mouse/mouse.h"

#include <gtest/gtest.h>

#include "tests/device_doubles.h"

namespace {

// The three pointer shapes as pictured for this program: each row's screen
// mask and cursor mask words, and the picture they make ("o" cleared to
// colour 0, "#" the cursor colour, "." transparent).
struct ShapeRow {
    uint16_t screen_mask, cursor_mask;
    const char *picture;
};

const ShapeRow ARROW[16] = {
    {0x1FFF, 0x0000, "ooo............."}, {0x07FF, 0x6000, "o##oo..........."},
    {0x01FF, 0x7800, "o####oo........."}, {0x007F, 0x7E00, "o######oo......."},
    {0x001F, 0x7F80, "o########oo....."}, {0x0007, 0x7FE0, "o##########oo..."},
    {0x0003, 0x7FF8, "o############o.."}, {0x0007, 0x7E00, "o######oooooo..."},
    {0x007F, 0x7B00, "o####o##o......."}, {0x007F, 0x7300, "o###oo##o......."},
    {0x0C3F, 0x6180, "o##o..o##o......"}, {0x1C3F, 0x4180, "o#o...o##o......"},
    {0xBE1F, 0x00C0, ".o.....o##o....."}, {0xFE1F, 0x00C0, ".......o##o....."},
    {0xFF0F, 0x0060, "........o##o...."}, {0xFF9F, 0x0000, ".........oo....."},
};

const ShapeRow HOURGLASS[16] = {
    {0x0000, 0x0000, "oooooooooooooooo"}, {0x0000, 0x7FFE, "o##############o"},
    {0x0000, 0x4002, "o#oooooooooooo#o"}, {0x8001, 0x2804, ".o#o#oooooooo#o."},
    {0xC003, 0x1518, "..o#o#o#ooo##o.."}, {0xE007, 0x0AB0, "...o#o#o#o##o..."},
    {0xF00F, 0x0560, "....o#o#o##o...."}, {0xF81F, 0x02C0, ".....o#o##o....."},
    {0xF81F, 0x0340, ".....o##o#o....."}, {0xF00F, 0x06A0, "....o##o#o#o...."},
    {0xE007, 0x0DD0, "...o##o###o#o..."}, {0xC003, 0x1BE8, "..o##o#####o#o.."},
    {0x8001, 0x37F4, ".o##o#######o#o."}, {0x0000, 0x6FFA, "o##o#########o#o"},
    {0x0000, 0x7FFE, "o##############o"}, {0x0000, 0x0000, "oooooooooooooooo"},
};

const ShapeRow MAGNIFYING_GLASS[16] = {
    {0xE1FF, 0x0000, "...oooo........."}, {0xC0FF, 0x1E00, "..o####o........"},
    {0x807F, 0x2100, ".o#oooo#o......."}, {0x1E3F, 0x4080, "o#o....o#o......"},
    {0x1E3F, 0x4080, "o#o....o#o......"}, {0x1E3F, 0x4080, "o#o....o#o......"},
    {0x1E3F, 0x4080, "o#o....o#o......"}, {0x803F, 0x2180, ".o#oooo##o......"},
    {0xC01F, 0x1FC0, "..o#######o....."}, {0xE00F, 0x00E0, "...ooooo###o...."},
    {0xFF0F, 0x0060, "........o##o...."}, {0xFF8F, 0x0020, ".........o#o...."},
    {0xFFDF, 0x0000, "..........o....."}, {0xFFFF, 0x0000, "................"},
    {0xFFFF, 0x0000, "................"}, {0xFFFF, 0x0000, "................"},
};

// What the driver makes of pixel column (0 = left) of a row.
char pixel_of(uint16_t screen_mask, uint16_t cursor_mask, int column) {
    int bit = 15 - column;
    bool keep = (screen_mask >> bit) & 1, colour = (cursor_mask >> bit) & 1;
    return keep ? (colour ? '!' : '.') : (colour ? '#' : 'o');
}

class MouseTest : public ::testing::Test {
  protected:
    void SetUp() override { mouse_driver = MouseDriverRecord(); }
};

TEST_F(MouseTest, EachShapeHandsTheDriverItsMasksWithTheHotSpotAtTheTopLeft) {
    struct Case {
        int16_t number;
        const ShapeRow *rows;
    };
    for (Case shape : {Case{1, ARROW}, Case{2, HOURGLASS}, Case{4, MAGNIFYING_GLASS}}) {
        SCOPED_TRACE(shape.number);
        mouse_driver = MouseDriverRecord();
        set_cursor_shape(shape.number);
        ASSERT_EQ(mouse_driver.cursor_sets, 1);
        EXPECT_EQ(mouse_driver.hot_x, 0);
        EXPECT_EQ(mouse_driver.hot_y, 0);
        for (int row = 0; row < 16; ++row) {
            uint16_t screen_mask = mouse_driver.masks[row],
                     cursor_mask = mouse_driver.masks[16 + row];
            EXPECT_EQ(screen_mask, shape.rows[row].screen_mask) << "row " << row;
            EXPECT_EQ(cursor_mask, shape.rows[row].cursor_mask) << "row " << row;
            std::string seen;
            for (int column = 0; column < 16; ++column)
                seen += pixel_of(screen_mask, cursor_mask, column);
            EXPECT_EQ(seen, shape.rows[row].picture) << "row " << row;
        }
    }
}

TEST_F(MouseTest, AnUnknownShapeNumberSendsAnAllZeroBlock) {
    set_cursor_shape(1);
    for (int16_t shape : {0, 3, 5, -1}) {
        set_cursor_shape(shape);
        for (uint16_t word : mouse_driver.masks) EXPECT_EQ(word, 0) << "shape " << shape;
    }
    EXPECT_EQ(mouse_driver.cursor_sets, 5);
}

TEST_F(MouseTest, ShowAndHideAreOneDriverCallEach) {
    mouse_show();
    mouse_hide();
    mouse_hide();
    EXPECT_EQ(mouse_driver.shows, 1);
    EXPECT_EQ(mouse_driver.hides, 2);
    EXPECT_EQ(mouse_driver.position_reads, 0);
}

TEST_F(MouseTest, ButtonsAreReadIndependently) {
    struct Case {
        uint16_t buttons;
        int16_t left, right;
    };
    for (Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 0, 1}, Case{3, 1, 1}, Case{4, 0, 0},
                   Case{0xFFFC, 0, 0}, Case{0xFFFF, 1, 1}}) {
        mouse_driver.states = {{c.buttons, 10, 10}};
        EXPECT_EQ(mouse_left(), c.left) << c.buttons;
        EXPECT_EQ(mouse_right(), c.right) << c.buttons;
    }
}

TEST_F(MouseTest, EveryReadAsksTheDriverAfreshAndPassesThePositionOn) {
    mouse_driver.states = {{0, 639, 199}, {1, 0, 0}, {0, 100, 50}, {0, -3, 250}};
    EXPECT_EQ(mouse_x(), 639); // not halved: that is the caller's
    EXPECT_EQ(mouse_y(), 0);   // another moment
    EXPECT_EQ(mouse_left(), 0);
    EXPECT_EQ(mouse_x(), -3); // whatever the driver says
    EXPECT_EQ(mouse_y(), 250);
    EXPECT_EQ(mouse_driver.position_reads, 5);
}

} // namespace
