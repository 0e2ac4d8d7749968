// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/draw.h"

#include <sstream>

#include "tests/support/screen_fixture.h"

namespace {

using Picture = std::vector<std::string>;

// Splits pictures drawn side by side, separated by spaces, into one
// picture per column of the drawing.
std::vector<Picture> side_by_side(const char *drawing) {
    // Word i of a line becomes the next row of picture i, so pictures of unequal height would have
    // to put the shorter ones last. Blank lines, such as the one that opens each raw string, hold
    // no words and add no row.
    std::vector<Picture> pictures;
    std::istringstream lines(drawing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        for (size_t i = 0; words >> word; ++i) {
            if (pictures.size() <= i) pictures.resize(i + 1);
            pictures[i].push_back(word);
        }
    }
    return pictures;
}

// The sprites as they are pictured for this program: "." transparent, a
// digit that colour index.
const char ARROWS[] = R"(
.......            .......
...1...            .......
..231..            2333331
.23331.            .23331.
2333331            ..231..
.......            ...2...
.......            .......
)";

// The last row is fully transparent but still counts: the sprite's height must be 5, not 4.
const char KNOB[] = R"(
.333333.
31111113
31222223
.333333.
........
)";

// The pictures stand in the order 0 to 9, so that a digit's value is its index. The zeros here are
// pixels of colour 0, not gaps: a digit drawn over an older one covers it completely.
const char DIGITS[] = R"(
0330 0030 3330 3330 0030 3333 0330 3333 0330 0330
3003 0330 0003 0003 0330 3000 3000 0003 3003 3003
3003 0030 0030 0330 3333 3330 3330 0030 0330 0333
3003 0030 0300 0003 0030 0003 3003 0300 3003 0003
0330 0030 3333 3330 0030 3330 0330 0300 0330 0330
)";

const char MAGNIFIER[] = R"(
...3333......
..311113.....
.31333313....
3130000313...
3130000313...
3130000313...
3130000313...
.313333133...
..311113123..
...333330123.
........30123
.........3013
..........33.
)";

const char OK[] = R"(
.322..32..32
32.32.32.32.
32.32.3232..
32.32.3222..
32.32.32.32.
.322..32..32
)";

const char QUIT[] = R"(
.322..32.32.32.3222
32.32.32.32.32..32.
32.32.32.32.32..32.
32.32.32.32.32..32.
32.32.32.32.32..32.
.32232.322..32..32.
)";

const char SAVE[] = R"(
.322...222..32.32.3222
32....32.32.32.32.32..
.322..32232.32.32.322.
...32.32.32.32.32.32..
32.32.32.32..322..32..
.322..32.32..322..3222
)";

const char EXPORT[] = R"(
3222.32.32.3222...322..3222..3222
32...32.32.32.32.32.32.32.32..32.
322...322..32.32.32.32.32.32..32.
32....322..3222..32.32.3222...32.
32...32.32.32....32.32.3232...32.
3222.32.32.32.....322..32.32..32.
)";

const char PRINT[] = R"(
3222..3222..32.32..32.3222
32.32.32.32.32.322132..32.
32.32.32.32.32.323232..32.
3222..3222..32.32.322..32.
32....3232..32.32..32..32.
32....32.32.32.32..32..32.
)";

// A button with top 10, left 20, bottom 15, right 28, seen from (19, 9) to
// (29, 16): raised, then pressed.
const char BUTTONS[] = R"(
33333333333    33333333333
32222222213    31111111113
32111111103    31111111113
32111111103    31111111113
32111111103    31111111113
32111111103    31111111113
31000000003    31111111113
33333333333    33333333333
)";

// For drawings that hold a single picture; at(0) throws if the drawing has no words.
Picture picture_of(const char *drawing) {
    return side_by_side(drawing).at(0);
}

// Row by row, the pixel (x, y) at x + SCREEN_WIDTH * y. The expected images start from this
// pattern instead of a blank screen, so that a transparent pixel painted by mistake can show up as
// a difference.
std::vector<uint8_t> start_pattern() {
    std::vector<uint8_t> pattern(SCREEN_BYTES);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            pattern[size_t(x + SCREEN_WIDTH * y)] = background_at(x, y);
    return pattern;
}

// Puts picture at (x, y) on a screen image: only its coloured pixels that
// land on the screen change.
std::vector<uint8_t> overlay(std::vector<uint8_t> image, const Picture &picture, int x, int y) {
    // image is the function's own copy, so calls can be chained to build up a screen from several
    // drawings. Clipping is done here pixel by pixel, apart from the code under test.
    for (size_t j = 0; j < picture.size(); ++j)
        for (size_t i = 0; i < picture[j].size(); ++i) {
            int px = x + int(i), py = y + int(j);
            char c = picture[j][i];
            // "-" is skipped like "."; the number test uses it to keep the place of a digit that
            // is not drawn.
            if (c == '.' || c == '-' || px < 0 || px >= SCREEN_WIDTH || py < 0 ||
                py >= SCREEN_HEIGHT)
                continue;
            // Holds for the characters "0" to "9" alone, so colours above 9 cannot be written in a
            // picture.
            image[size_t(px + SCREEN_WIDTH * py)] = uint8_t(c - '0');
        }
    return image;
}

// The screen as it should be after drawing picture at (x, y) over the start
// pattern.
std::vector<uint8_t> expected_screen(const Picture &picture, int x, int y) {
    return overlay(start_pattern(), picture, x, y);
}

class DrawTest : public ScreenTest {};

TEST_F(DrawTest, EveryBuiltInSpriteDrawsItsPicture) {
    std::vector<Picture> arrows = side_by_side(ARROWS);
    std::vector<Picture> digits = side_by_side(DIGITS);
    struct Case {
        const char *name;
        const Sprite &sprite;
        Picture picture;
    };
    std::vector<Case> cases = {
        {"up arrow", sprite_up_arrow, arrows[0]},
        {"down arrow", sprite_down_arrow, arrows[1]},
        {"knob", sprite_knob, picture_of(KNOB)},
        {"magnifier", sprite_magnifier, picture_of(MAGNIFIER)},
        {"OK", sprite_ok, picture_of(OK)},
        {"QUIT", sprite_quit, picture_of(QUIT)},
        {"SAVE", sprite_save, picture_of(SAVE)},
        {"EXPORT", sprite_export, picture_of(EXPORT)},
        {"PRINT", sprite_print, picture_of(PRINT)},
    };
    for (int digit = 0; digit < 10; ++digit)
        cases.push_back({"digit", sprite_digit[digit], digits[size_t(digit)]});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes must agree before the pixels are compared, since the expected screen is built
        // from the picture's size and not from the sprite's.
        ASSERT_EQ(c.sprite.width, int(c.picture[0].size()));
        ASSERT_EQ(c.sprite.height, int(c.picture.size()));
        reset_screen();
        // Far from the edges, so nothing is clipped: the widest sprite, EXPORT with 33 pixels,
        // ends at column 133.
        draw_sprite(101, 57, c.sprite);
        EXPECT_EQ(differences(expected_screen(c.picture, 101, 57)), "");
    }
}

TEST_F(DrawTest, SpriteBytesBelow128AreColoursAndTheRestAreTransparent) {
    // Two rows of three: 127 is the highest byte that is drawn and 128 the first that is not.
    // Colour 0 is drawn too, so it cannot stand for transparent.
    const uint8_t pixels[] = {127, 128, 255, 0, 4, 200};
    draw_sprite(10, 20, Sprite{3, 2, pixels});
    EXPECT_EQ(at(10, 20), 127);
    EXPECT_EQ(at(11, 20), background_at(11, 20));
    EXPECT_EQ(at(12, 20), background_at(12, 20));
    EXPECT_EQ(at(10, 21), 0);
    EXPECT_EQ(at(11, 21), 4);
    EXPECT_EQ(at(12, 21), background_at(12, 21));

    // Sizes of zero or less (a width byte of 128 and more reads negative).
    std::vector<uint8_t> before = snapshot();
    draw_sprite(10, 20, Sprite{0, 2, pixels});
    draw_sprite(10, 20, Sprite{3, 0, pixels});
    // -3 is what the width byte 253 reads as in int8_t.
    draw_sprite(10, 20, Sprite{int8_t(-3), 2, pixels});
    EXPECT_EQ(differences(before), "");
}

TEST_F(DrawTest, SpritesAtTheScreenEdgesDrawOnlyTheirPixelsOnTheScreen) {
    Picture magnifier = picture_of(MAGNIFIER);
    // The magnifier is 13 by 13. At (312, 193) its first 8 columns and 7 rows are visible, at (-6,
    // -6) its last 7 of both. The last two places lie wholly outside: columns -20 to -8, and rows
    // from 200 down.
    const int places[][2] = {{-6, -6}, {312, 193}, {-4, 190}, {313, -3}, {-20, 50}, {100, 200}};
    for (const auto &place : places) {
        SCOPED_TRACE(std::to_string(place[0]) + ", " + std::to_string(place[1]));
        reset_screen();
        draw_sprite(int16_t(place[0]), int16_t(place[1]), sprite_magnifier);
        EXPECT_EQ(differences(expected_screen(magnifier, place[0], place[1])), "");
    }
}

TEST_F(DrawTest, DigitsOutside0To9DrawNothing) {
    std::vector<uint8_t> before = snapshot();
    // sprite_digit has ten entries, so any other value has no sprite to draw. The list includes
    // both ends of int8_t and the values next to the valid range.
    for (int digit : {10, 11, 127, -1, -10, -128}) draw_digit(int8_t(digit), 40, 40);
    EXPECT_EQ(differences(before), "");
}

TEST_F(DrawTest, NumbersShowThreeDigitsWithLeadingZeros) {
    std::vector<Picture> digits = side_by_side(DIGITS);
    struct Case {
        int value;
        const char *shown; // "-" for a digit that is not drawn
    };
    // A digit is left out when its value falls outside 0 to 9: 1000 has 10 hundreds, and -5 leaves
    // -5 as its units. 25600 has 256 hundreds, which would turn into a drawn 0 if it were cut to a
    // byte before the check.
    const Case cases[] = {{0, "000"},   {7, "007"},   {10, "010"},   {30, "030"},    {63, "063"},
                          {100, "100"}, {999, "999"}, {1000, "-00"}, {25600, "-00"}, {-5, "00-"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // Five rows that grow by four characters per digit, so the digits stand 4 pixels apart: at
        // columns 48, 52 and 56. A digit left out still takes up its four columns.
        Picture readout(5, "");
        for (int k = 0; k < 3; ++k)
            for (int row = 0; row < 5; ++row)
                readout[size_t(row)] += c.shown[k] == '-'
                                            ? std::string(4, '-')
                                            : digits[size_t(c.shown[k] - '0')][size_t(row)];
        reset_screen();
        draw_number(int16_t(c.value), 48, 185);
        EXPECT_EQ(differences(expected_screen(readout, 48, 185)), "");
    }
}

TEST_F(DrawTest, CopyRectSavesColumnByColumnAndRestoresElsewhere) {
    // 40 guard bytes, then 8 * 5 = 40 bytes for the pixels, then 40 more guard bytes. The guards
    // must keep 0xEE, which shows that the offset 40 is honoured and nothing is written past the
    // block.
    std::vector<uint8_t> buffer(120, 0xEE);
    copy_rect(100, 50, 8, 5, 0, buffer.data(), 40);
    for (int index = 0; index < 120; ++index) {
        if (index < 40 || index >= 80) {
            EXPECT_EQ(buffer[size_t(index)], 0xEE) << index;
            continue;
        }
        // Five bytes make up a column: index 47 is 7 into the block, so i = 1 and j = 2, the pixel
        // (101, 52).
        int i = (index - 40) / 5, j = (index - 40) % 5;
        EXPECT_EQ(buffer[size_t(index)], background_at(100 + i, 50 + j)) << index;
    }
    EXPECT_EQ(differences(start_pattern()), ""); // saving draws nothing

    copy_rect(10, 20, 8, 5, 1, buffer.data(), 40);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            bool inside = x >= 10 && x < 18 && y >= 20 && y < 25;
            // The restored block shows what stood 90 columns right and 30 rows down: (10, 20) gets
            // the pixel of (100, 50). ASSERT stops at the first wrong pixel instead of reporting
            // thousands.
            ASSERT_EQ(at(x, y), inside ? background_at(x + 90, y + 30) : background_at(x, y))
                << x << ", " << y;
        }
}

TEST_F(DrawTest, CopyRectLeavesTheBufferBytesOfPixelsOffTheScreen) {
    std::vector<uint8_t> buffer(12, 0xEE);
    copy_rect(-2, 198, 4, 3, 0, buffer.data(), 0); // columns -2 to 1, rows 198 to 200
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            bool on_screen = i >= 2 && j < 2;
            // Pixels off the screen still use up their place in the buffer: the pixel (0, 198) is
            // column 2, row 0 and goes to byte 6, not byte 0.
            EXPECT_EQ(buffer[size_t(i * 3 + j)], on_screen ? background_at(i - 2, 198 + j) : 0xEE)
                << i << ", " << j;
        }
    // Of the 12 bytes of 9, just the four that belong to columns 0 and 1 and rows 198 and 199 may
    // reach the screen.
    std::fill(buffer.begin(), buffer.end(), 9);
    copy_rect(-2, 198, 4, 3, 1, buffer.data(), 0);
    EXPECT_EQ(differences(expected_screen({"..99", "..99"}, -2, 198)), "");

    std::vector<uint8_t> before = snapshot();
    copy_rect(5, 5, 0, 3, 1, buffer.data(), 0);
    copy_rect(5, 5, 3, -1, 1, buffer.data(), 0);
    EXPECT_EQ(differences(before), "");
}

TEST_F(DrawTest, FillRectPaintsOnlyItsRectangleOnTheScreen) {
    // The arguments are x, y, width, height and colour. The 5 by 5 block at (318, 198) keeps 2 by
    // 2 pixels, the 3 by 3 block at (-2, -2) keeps the pixel (0, 0), and the two without a
    // positive size paint nothing.
    fill_rect(10, 20, 3, 2, 2);
    fill_rect(318, 198, 5, 5, 1);
    fill_rect(-2, -2, 3, 3, 0);
    fill_rect(50, 50, 0, 4, 3);
    fill_rect(50, 50, 4, -1, 3);
    std::vector<uint8_t> expected = expected_screen({"222", "222"}, 10, 20);
    expected = overlay(expected, {"11", "11"}, 318, 198);
    expected = overlay(expected, {"0"}, 0, 0);
    EXPECT_EQ(differences(expected), "");
}

TEST_F(DrawTest, ButtonsRaisedAndPressedAndBack) {
    std::vector<Picture> looks = side_by_side(BUTTONS);
    // The order is top, left, bottom, right, so the row comes before the column, unlike in the
    // other drawing calls. The frame lies one pixel outside these bounds.
    draw_button(10, 20, 15, 28, 0);
    std::vector<uint8_t> raised = snapshot();
    EXPECT_EQ(differences(expected_screen(looks[0], 19, 9)), "");
    reset_screen();
    draw_button(10, 20, 15, 28, 1);
    EXPECT_EQ(differences(expected_screen(looks[1], 19, 9)), "");
    // Any value but 0 means pressed, negative ones included.
    draw_button(10, 20, 15, 28, -7);
    EXPECT_EQ(differences(expected_screen(looks[1], 19, 9)), "");
    // The raised look must cover the pressed one completely, with no reset in between, because the
    // button pictures have no transparent pixel.
    draw_button(10, 20, 15, 28, 0);
    EXPECT_EQ(differences(raised), "");
}

TEST_F(DrawTest, MarksAreSolidBlocksEvenWhenClear) {
    // A mark is 3 pixels wide and 2 high, colour 3 when set and colour 0 when clear. Rows 28, 36
    // and 44 are rows 0, 8 and 16 of the picture below, and 200 counts as set.
    draw_mark(7, 28, 1);
    draw_mark(7, 36, 0);
    draw_mark(7, 44, 200);
    EXPECT_EQ(
        differences(expected_screen({"333", "333", "...", "...", "...", "...", "...", "...", "000",
                                     "000", "...", "...", "...", "...", "...", "...", "333", "333"},
                                    7, 28)),
        "");
}

} // namespace
