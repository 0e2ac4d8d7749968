// SPDX-License-Identifier: GPL-3.0-or-later
#include "mouse/mouse.h"

#include "machine/core/machine.h"
#include "machine/mouse_driver.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/pc/scanout.h"
#include "tests/support/machine_test_support.h"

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

// The machine's own driver, reset by a boot in virtual time.
using MouseTest = DeviceTest;

PointerState pointer() {
    PointerState state;
    mouse_driver_pointer(&state);
    return state;
}

// Some other shape, and a hot spot away from the corner, for a shape set
// to replace.
void set_other_shape() {
    uint16_t masks[32];
    for (int i = 0; i < 32; ++i) masks[i] = uint16_t(0x5A5A + i);
    mouse_driver_set_graphics_cursor(5, 9, masks);
}

// A click the mouse reports between two reads: the driver shows it to the
// next eight position reads, so the reads a call makes can be counted.
void click_left() {
    mouse_host_buttons(1);
    mouse_host_buttons(0);
}

// Position reads left that still see the click, out of at most eight.
int click_reads_left() {
    for (int reads = 0; reads < 9; ++reads) {
        uint16_t buttons;
        int16_t x, y;
        mouse_driver_get_position(&buttons, &x, &y);
        if ((buttons & 1) == 0) return reads;
    }
    return 9;
}

TEST_F(MouseTest, EachShapeHandsTheDriverItsMasksWithTheHotSpotAtTheTopLeft) {
    struct Case {
        int16_t number;
        const ShapeRow *rows;
    };
    for (Case shape : {Case{1, ARROW}, Case{2, HOURGLASS}, Case{4, MAGNIFYING_GLASS}}) {
        SCOPED_TRACE(shape.number);
        set_other_shape();
        set_cursor_shape(shape.number);
        PointerState held = pointer();
        EXPECT_EQ(held.hot_x, 0);
        EXPECT_EQ(held.hot_y, 0);
        for (int row = 0; row < 16; ++row) {
            uint16_t screen_mask = held.masks[row], cursor_mask = held.masks[16 + row];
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
    for (int16_t shape : {0, 3, 5, -1}) {
        SCOPED_TRACE(shape);
        set_other_shape();
        set_cursor_shape(shape);
        PointerState held = pointer();
        for (uint16_t word : held.masks) EXPECT_EQ(word, 0);
        EXPECT_EQ(held.hot_x, 0);
        EXPECT_EQ(held.hot_y, 0);
    }
}

// The show counter starts at -1: each call moves it by one, and only at 0
// is the pointer shown. No call reads the position.
TEST_F(MouseTest, ShowAndHideAreOneDriverCallEach) {
    click_left();
    mouse_show();
    EXPECT_TRUE(pointer().shown);
    mouse_hide();
    EXPECT_FALSE(pointer().shown);
    mouse_hide();
    mouse_show();
    EXPECT_FALSE(pointer().shown); // at -1 after two hides
    mouse_show();
    EXPECT_TRUE(pointer().shown);
    EXPECT_EQ(click_reads_left(), 8);
}

TEST_F(MouseTest, ButtonsAreReadIndependently) {
    struct Case {
        uint16_t buttons;
        int16_t left, right;
    };
    for (Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 0, 1}, Case{3, 1, 1}, Case{4, 0, 0},
                   Case{0xFFFC, 0, 0}, Case{0xFFFF, 1, 1}}) {
        boot(MachineConfig{}); // no press of a case before is still reported
        mouse_host_buttons(c.buttons);
        EXPECT_EQ(mouse_left(), c.left) << c.buttons;
        EXPECT_EQ(mouse_right(), c.right) << c.buttons;
    }
}

TEST_F(MouseTest, EveryReadAsksTheDriverAfreshAndPassesThePositionOn) {
    mouse_host_move(639, 199);
    EXPECT_EQ(mouse_x(), 639); // not halved: that is the caller's
    mouse_host_move(0, 0);
    EXPECT_EQ(mouse_y(), 0); // another moment
    mouse_host_buttons(1);
    EXPECT_EQ(mouse_left(), 1);
    mouse_host_move(100, 50);
    EXPECT_EQ(mouse_x(), 100);
    EXPECT_EQ(mouse_y(), 50);
    mouse_host_buttons(0);
    mouse_host_move(639, 199);
    EXPECT_EQ(mouse_right(), 0);
    EXPECT_EQ(mouse_y(), 199);

    // Each read is one driver read.
    click_left();
    mouse_x();
    mouse_y();
    mouse_left();
    mouse_right();
    mouse_x();
    EXPECT_EQ(click_reads_left(), 3);
}

} // namespace
