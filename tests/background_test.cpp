// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/background.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "machine/core/machine.h"
#include "machine/pc/vga.h"
#include "tests/support/screen_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string SOURCE_DIRECTORY = PIXOR_FIXTURES "/../..";

// A header that claims something else entirely: 16 x 16, 4 bits, 4 planes.
Bytes misleading_header() {
    Bytes header(128, 0);
    header[0] = 10;
    header[1] = 5;
    header[2] = 0;
    header[3] = 4;
    header[8] = 15;
    header[10] = 15;
    header[65] = 4;
    return header;
}

// Entry i: red i, green 255 - i, blue 37 i.
Bytes test_palette() {
    Bytes palette;
    for (int i = 0; i < 256; ++i) {
        palette.push_back(uint8_t(i));
        palette.push_back(uint8_t(255 - i));
        palette.push_back(uint8_t(i * 37));
    }
    return palette;
}

Bytes shifted(const Bytes &palette) {
    Bytes registers;
    for (uint8_t value : palette) registers.push_back(uint8_t(value >> 2));
    return registers;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes with_palette(const Bytes &data) {
    return concat({Bytes{12}, data, test_palette()});
}

// The rows of a 320 x 200 image of colour (row mod 4), each row as five
// runs of 63 and one of 5; the last row is left out.
Bytes full_rows(int rows) {
    Bytes data;
    for (int row = 0; row < rows; ++row) {
        uint8_t colour = uint8_t(row % 4);
        for (int run = 0; run < 5; ++run) data.insert(data.end(), {0xFF, colour});
        data.insert(data.end(), {0xC5, colour});
    }
    return data;
}

class BackgroundTest : public ScreenTest {
  protected:
    void load(const Bytes &file, uint16_t width, uint16_t height, uint8_t flag) {
        write_file("image.pcx", file);
        load_pcx_screen("image.pcx", width, height, flag);
    }
    // Rows first to last of a small image, each of width pixels.
    void expect_image(const std::vector<Bytes> &rows) {
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                EXPECT_EQ(at(int(x), int(y)), rows[y][x]) << "pixel (" << x << ", " << y << ")";
    }
    // Everything but the first rows x width pixels keeps the start pattern.
    void expect_rest_untouched(int width, int rows) {
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (y >= rows || x >= width) {
                    ASSERT_EQ(at(x, y), background_at(x, y)) << "pixel (" << x << ", " << y << ")";
                }
    }
};

TEST_F(BackgroundTest, RunsCarryOnIntoTheNextRowAndAZeroRunOnlyConsumesItsValue) {
    Bytes data = {
        0xC6, 7,    // six pixels: all of row 0, then row 1 from column 0
        0xC0, 99,   // nothing
        0xBF,       // a single pixel: the top bits are not both set
        0x05,       // a single pixel, ending row 1
        0xC4, 0xC8, // a run of a value that looks like a code
    };
    load(concat({Bytes(128, 0), data}), 4, 3, 0);
    expect_image({{7, 7, 7, 7}, {7, 7, 0xBF, 5}, {0xC8, 0xC8, 0xC8, 0xC8}});
    expect_rest_untouched(4, 3);
    EXPECT_EQ(dac_registers(), start_dac);
}

TEST_F(BackgroundTest, ARunPastTheLastRowIsCutAtTheScreenAndThePaletteFollowsItsValueByte) {
    Bytes last_row = {0xFF, 5, 0xFF, 5, 0xFF, 5, 0xFF, 5, 0xFF, 5, 0xC3, 5}; // 318 pixels
    Bytes overflow = {0xFF, 9}; // 63 pixels: 2 in the last row, 61 past it
    load(concat({Bytes(128, 0), full_rows(199), last_row, overflow, with_palette({})}), 320, 200,
         1);
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < SCREEN_WIDTH; x += 53) ASSERT_EQ(at(x, y), y % 4);
    for (int x = 0; x < 318; ++x) ASSERT_EQ(at(x, 199), 5);
    EXPECT_EQ(at(318, 199), 9);
    EXPECT_EQ(at(319, 199), 9);
    EXPECT_EQ(dac_registers(), shifted(test_palette()));
}

TEST_F(BackgroundTest, ARunPastTheLastRowOfASmallImageStaysOutOfTheRowsBelowIt) {
    load(concat({Bytes(128, 0), {0xC5, 6}}), 4, 1, 0);
    expect_image({{6, 6, 6, 6}});
    expect_rest_untouched(4, 1);
}

TEST_F(BackgroundTest, AFileThatEndsEarlyFillsTheRestWith255AndLeavesThePalette) {
    struct Case {
        const char *what;
        Bytes file;
        Bytes first_pixels; // then 255 to the end
    };
    const Case cases[] = {
        {"an empty file", {}, {}},
        {"part of a header", Bytes(10, 0x0C), {}},
        {"a header only", misleading_header(), {}},
        {"some pixels", concat({Bytes(128, 0), {1, 2, 0xC3, 3}}), {1, 2, 3, 3, 3}},
        // The missing value byte reads as 255 like every byte past the end.
        {"a run without its value", concat({Bytes(128, 0), {0, 0xC2}}), {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_screen();
        load(c.file, 320, 200, 1);
        for (int i = 0; i < SCREEN_BYTES; ++i) {
            uint8_t expected = i < int(c.first_pixels.size()) ? c.first_pixels[size_t(i)] : 255;
            ASSERT_EQ(screen[i], expected) << "offset " << i;
        }
        EXPECT_EQ(dac_registers(), start_dac);
    }
}

TEST_F(BackgroundTest, OnlyAMarker12AndAWholePaletteChangeTheColourRegisters) {
    Bytes image = full_rows(200);
    struct Case {
        const char *what;
        Bytes after_image;
        bool loads;
    };
    const Case cases[] = {
        {"marker 12 and 768 bytes", with_palette({}), true},
        {"marker 11", concat({Bytes{11}, test_palette()}), false},
        {"marker 0xC0", concat({Bytes{0xC0}, test_palette()}), false},
        {"the end of the file", {}, false},
        {"marker 12 and 767 bytes", concat({Bytes{12}, Bytes(767, 40)}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_screen();
        load(concat({Bytes(128, 0), image, c.after_image}), 320, 200, 1);
        for (int y = 0; y < SCREEN_HEIGHT; ++y) ASSERT_EQ(at(y, y), y % 4);
        EXPECT_EQ(dac_registers(), c.loads ? shifted(test_palette()) : start_dac);
    }
}

TEST_F(BackgroundTest, ThePaletteFlagOffReadsNoPaletteAndAnyNonZeroFlagReadsIt) {
    Bytes file = concat({Bytes(128, 0), full_rows(200), with_palette({})});
    load(file, 320, 200, 0);
    EXPECT_EQ(at(5, 5), 1);
    EXPECT_EQ(dac_registers(), start_dac);
    load(file, 320, 200, 0x80);
    EXPECT_EQ(dac_registers(), shifted(test_palette()));
}

TEST_F(BackgroundTest, TheHeaderChangesNothing) {
    Bytes data = concat({full_rows(200), with_palette({})});
    std::vector<Bytes> headers = {Bytes(128, 0), Bytes(128, 0xFF), misleading_header()};
    std::vector<uint8_t> first_screen;
    for (const Bytes &header : headers) {
        reset_screen();
        load(concat({header, data}), 320, 200, 1);
        if (first_screen.empty()) first_screen = snapshot();
        EXPECT_EQ(differences(first_screen), "");
        EXPECT_EQ(dac_registers(), shifted(test_palette()));
    }
    EXPECT_EQ(first_screen[199 * 320 + 319], 3);
}

TEST_F(BackgroundTest, AMissingFileSaysSoWaitsForAKeyAndEndsWithStatus1) {
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string console = directory + "/console.txt";
    EXPECT_EXIT(
        {
            std::freopen(console.c_str(), "w", stdout);
            MachineConfig config; // no key can come: the wait returns at once
            machine_boot(std::move(config));
            load_pcx_screen("NOSUCH.pcx", 320, 200, 1);
        },
        ::testing::ExitedWithCode(1), "");
    Bytes text = read_file(console);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "Error cannot load pcx file !\n\nFile Missing (NOSUCH.pcx)\n\n");
}

// The supplied background, as the program loads it and as an independent
// PCX reader sees it.
TEST_F(BackgroundTest, TheSuppliedBackgroundLoadsWithItsPaletteAndStartMarks) {
    std::string pcx = SOURCE_DIRECTORY + "/data/PIXOR.pcx";
    ASSERT_EQ(run_command("cp '" + pcx + "' PIXOR.pcx"), 0);
    ASSERT_EQ(video_mode(), VIDEO_MODE_TEXT);
    ASSERT_EQ(video_attribute_register(0x12), 0);
    load_background();
    // The colour plane register enables all planes and the mode is 13h. The
    // mode set clears video memory and loads the default colours, so the
    // picture and the palette below show that they came after it.
    EXPECT_EQ(video_attribute_register(0x12), 0x07);
    EXPECT_EQ(video_mode(), VIDEO_MODE_13H);
    past_screen = 0;

    std::string script = "from PIL import Image\n"
                         "im = Image.open('PIXOR.pcx')\n"
                         "assert im.size == (320, 200) and im.mode == 'P'\n"
                         "open('pixels.raw', 'wb').write(im.tobytes())\n"
                         "open('palette.raw', 'wb').write(bytes(im.getpalette()[:768]))\n";
    write_file("read.py", Bytes(script.begin(), script.end()));
    ASSERT_EQ(run_command(system_python() + " read.py"), 0);
    Bytes pixels = read_file("pixels.raw");
    ASSERT_EQ(pixels.size(), size_t(SCREEN_BYTES));
    EXPECT_EQ(differences(pixels), "");
    Bytes palette = read_file("palette.raw");
    EXPECT_EQ(dac_registers(), shifted(palette));

    // Entries 0 to 3: four shades from light to dark.
    auto brightness = [&](int entry) {
        return 299 * palette[size_t(3 * entry)] + 587 * palette[size_t(3 * entry + 1)] +
               114 * palette[size_t(3 * entry + 2)];
    };
    for (int entry = 0; entry < 3; ++entry) EXPECT_GT(brightness(entry), brightness(entry + 1));

    // Live view on, export choice 0 and region 0 are marked; the other
    // rows have unmarked places.
    struct Mark {
        int x, y;
        uint8_t colour;
    };
    const Mark marks[] = {{7, 9, 3},  {7, 28, 3}, {7, 36, 0}, {7, 44, 0}, {7, 52, 0},
                          {7, 60, 0}, {7, 77, 3}, {7, 85, 0}, {7, 93, 0}};
    for (const Mark &mark : marks)
        for (int y = mark.y; y < mark.y + 2; ++y)
            for (int x = mark.x; x < mark.x + 3; ++x)
                EXPECT_EQ(at(x, y), mark.colour) << "mark at (" << mark.x << ", " << mark.y << ")";
}

// The committed image is the generator's output, so its own layout check
// (no caption inside any control's place) holds for it.
TEST_F(BackgroundTest, TheSuppliedBackgroundIsWhatItsGeneratorMakes) {
    ASSERT_EQ(run_command(system_python() + " '" + SOURCE_DIRECTORY +
                          "/tools/make_background.py' generated.pcx"),
              0);
    EXPECT_EQ(read_file("generated.pcx"), read_file(SOURCE_DIRECTORY + "/data/PIXOR.pcx"));
}

} // namespace
