// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA: DAC registers, mode sets, the scan-out of a frame, the text
// screen and the BIOS teletype.
#include <cstring>
#include <set>

#include "common/font.h"
#include "machine/console.h"
#include "machine/pc/scanout.h"
#include "machine/pc/vga.h"
#include "machine/video.h"
#include "tests/support/machine_test_support.h"

namespace {

using VgaTest = DeviceTest;

// Packs a colour as 0xRRGGBB to compare with frame pixels; nothing is masked, so each channel must
// be 0-255. rgb(125, 255, 0) is 0x7DFF00.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}

// True when the 8 x 16 text cell at (column, row) shows the glyph of c.
::testing::AssertionResult cell_shows(const Frame &frame, int column, int row, char c) {
    const uint8_t *glyph = font_glyph(uint8_t(c));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t pixel = frame.pixels[size_t((row * 16 + y) * frame.width + column * 8 + x)];
            // The glyph has eight rows of five bits, so each row covers two scan lines (y / 2) and
            // bit 4 is the leftmost dot. Columns 0, 6 and 7 must stay blank; x = 3 tests 0x10 >> 2
            // = 0x04.
            bool lit = x >= 1 && x <= 5 && (glyph[y / 2] & (0x10 >> (x - 1)));
            // 0xAA is the DAC level 42 widened to eight bits: 42 * 4 + 42 / 16 = 170.
            if (pixel != (lit ? 0xAAAAAAu : 0u))
                return ::testing::AssertionFailure()
                       << "cell " << column << "," << row << " pixel " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

TEST_F(VgaTest, DacRegistersTakeSixBitsAndShowAsEightBitColours) {
    bios_set_video_mode(VIDEO_MODE_13H);
    // The expected values follow v * 4 + v / 16 on the low six bits: 32 gives 128 + 2 = 130, 0xFF
    // counts as 63 and gives 255, and 0x40 loses its only set bit and gives 0.
    struct Case {
        uint8_t value;
        uint32_t shown;
    } cases[] = {{0, 0}, {1, 4}, {31, 125}, {32, 130}, {63, 255}, {0xFF, 255}, {0x40, 0}};
    uint8_t *screen = video_segment_a000();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Red takes the value, green and blue fixed ones: the channels stay apart.
        uint8_t entry[3] = {cases[i].value, 63, 0};
        bios_set_dac_block(uint16_t(40 + i), 1, entry);
        screen[i * 7 + 320 * 3] = uint8_t(40 + i);
    }
    Frame shown = frame();
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 200);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shown.pixels[i * 7 + 320 * 3], rgb(cases[i].shown, 255, 0))
            << int(cases[i].value);
    // Everything else is colour 0 of the default palette: black.
    EXPECT_EQ(shown.pixels[1], 0u);

    // A block running past register 255 stops there.
    uint8_t before[768], after[768];
    video_read_dac(before);
    // Four entries starting at 254, but only two registers remain: the first six bytes must land,
    // and registers 0-253 must be unchanged, which also rules out a wrap to register 0.
    const uint8_t block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bios_set_dac_block(254, 4, block);
    video_read_dac(after);
    EXPECT_EQ(0, std::memcmp(after + 3 * 254, block, 6));
    EXPECT_EQ(0, std::memcmp(after, before, 3 * 254));
}

TEST_F(VgaTest, ModeSetClearsVideoMemoryAndLoadsTheDefaultColours) {
    // Fills the whole 64 KB segment, not just the 64000 bytes on screen, so that the check after
    // the mode set can tell cleared memory from memory never written.
    std::memset(video_segment_a000(), 0xEE, 65536);
    const uint8_t odd[3] = {1, 2, 3};
    bios_set_dac_block(0, 1, odd);
    // Unlike the DAC colour set just above, this register is expected to keep its value through
    // the mode set.
    bios_set_palette_register(0x12, 0x07);
    bios_set_video_mode(VIDEO_MODE_13H);
    EXPECT_EQ(video_mode(), VIDEO_MODE_13H);
    EXPECT_EQ(video_attribute_register(0x12), 0x07);
    const uint8_t *memory = video_segment_a000();
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(memory[i], 0) << i;
    uint8_t dac[768];
    video_read_dac(dac);
    struct Entry {
        int index;
        uint8_t r, g, b;
    } entries[] = {{0, 0, 0, 0},     {1, 0, 0, 42},  {7, 42, 42, 42},
                   {15, 63, 63, 63}, {16, 0, 0, 0},  {31, 63, 63, 63},
                   {32, 0, 0, 63},   {40, 63, 0, 0}, {255, 0, 0, 0}};
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(dac[3 * e.index], e.r);
        EXPECT_EQ(dac[3 * e.index + 1], e.g);
        EXPECT_EQ(dac[3 * e.index + 2], e.b);
    }
    for (int i = 0; i < 768; ++i) ASSERT_LE(dac[i], 63) << i;
}

TEST_F(VgaTest, ConsoleTextIsShownInTextModeAndDrawnIntoVideoMemoryInMode13h) {
    // The newline returns to column 0 and the tab advances to column 8, which is where the 'o' is
    // looked for.
    console_printf("PIXOR V1.3\n\tok");
    Frame text = frame();
    ASSERT_EQ(text.width, 640);
    ASSERT_EQ(text.height, 400);
    const char first[] = "PIXOR V1.3";
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(cell_shows(text, i, 0, first[i]));
    EXPECT_TRUE(cell_shows(text, 10, 0, ' '));
    EXPECT_TRUE(cell_shows(text, 0, 1, ' '));
    EXPECT_TRUE(cell_shows(text, 8, 1, 'o')); // after the tab
    EXPECT_TRUE(cell_shows(text, 9, 1, 'k'));

    // In mode 13h the BIOS draws the characters into the screen, colour 15.
    bios_set_video_mode(VIDEO_MODE_13H);
    console_printf("\nA");
    const uint8_t *screen = video_segment_a000();
    const uint8_t *glyph = font_glyph('A');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool lit = x >= 1 && x <= 5 && (glyph[y] & (0x10 >> (x - 1)));
            ASSERT_EQ(screen[(8 + y) * 320 + x], lit ? 15 : 0) << x << "," << y;
        }
    EXPECT_EQ(frame().pixels[8 * 320 + 3], 0xFFFFFFu); // the middle of A's top

    // The return to text mode starts an empty text screen.
    bios_set_video_mode(VIDEO_MODE_TEXT);
    console_printf("Thanks");
    text = frame();
    EXPECT_TRUE(cell_shows(text, 0, 0, 'T'));
    EXPECT_TRUE(cell_shows(text, 0, 1, ' '));
    EXPECT_TRUE(cell_shows(text, 6, 0, ' '));
}

TEST_F(VgaTest, TextWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
    // 80 characters fill the first row and the other 5 wrap to the second; the sixth character
    // read there must be a blank.
    console_printf("%s", std::string(85, 'x').c_str());
    uint8_t text[TEXT_ROWS][TEXT_COLUMNS];
    video_read_text(text);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text[0]), 80), std::string(80, 'x'));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text[1]), 6), "xxxxx ");
    for (int i = 1; i <= 30; ++i) console_printf("\nline %d", i);
    video_read_text(text);
    // 32 lines in all: the first seven have scrolled away.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text[0]), 8), "line 6  ");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text[24]), 8), "line 30 ");
}

TEST_F(VgaTest, EveryPrintableCharacterHasItsOwnGlyph) {
    std::set<std::string> glyphs;
    for (int c = 32; c <= 126; ++c) {
        const uint8_t *glyph = font_glyph(uint8_t(c));
        int lit = 0;
        for (int row = 0; row < 8; ++row) {
            // Below 32 means only bits 0-4 are used, the bits cell_shows looks at; a wider glyph
            // would lose dots there.
            EXPECT_LT(glyph[row], 32) << char(c); // five pixels wide
            lit += __builtin_popcount(glyph[row]);
        }
        EXPECT_EQ(lit == 0, c == ' ') << char(c);
        // Built from a pointer range, so zero rows are kept as bytes instead of ending the string.
        // Duplicates collapse in the set, so its size reaches 126 - 32 + 1 = 95 only if no two
        // glyphs match.
        glyphs.insert(std::string(glyph, glyph + 8));
    }
    EXPECT_EQ(glyphs.size(), 95u);
    EXPECT_EQ(std::string(font_glyph(200), font_glyph(200) + 8),
              std::string(font_glyph(7), font_glyph(7) + 8)); // the box
}

} // namespace
