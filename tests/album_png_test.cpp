// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album list and png: the album's slots listed, and exported as PNGs
// that Pillow reads back index for index.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/album_support.h"

namespace {

class AlbumPngTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
    }
};

int luminance(const std::vector<int> &palette, int entry) {
    return 299 * palette[size_t(3 * entry)] + 587 * palette[size_t(3 * entry + 1)] +
           114 * palette[size_t(3 * entry + 2)];
}

// Every palette at some scale: slot 2 is a whole screen, slot 5 three tile
// rows and half of a fourth (exported to its last whole line), slot 9 empty.
TEST_F(AlbumPngTest, WritesEachSlotIndexedWithThePaletteAndScale) {
    copy_background();
    std::vector<uint8_t> screen = numbered_picture(18), short_picture = numbered_picture(4);
    save_slot(2, screen, 5760);
    save_slot(5, short_picture, 3 * 320 + 160);
    std::vector<uint8_t> background = read_file("PIXOR.pcx");
    std::vector<int> screen_colours(background.end() - 768, background.end() - 768 + 12);
    struct Case {
        const char *palette;
        int scale;
        std::vector<int> colours; // empty: four built-in colours, lightest first
    } cases[] = {
        {"grey", 1, {255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0}},
        {"'#102030,#a0B0c0,#FF0001,#000100'", 3, {16, 32, 48, 160, 176, 192, 255, 0, 1, 0, 1, 0}},
        {"screen", 2, screen_colours},
        {"dmg", 16, {}},
        {"pocket", 1, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.palette);
        std::string out = "out" + std::to_string(n++);
        ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
        AlbumRun run = run_album("png 2 5 9 --palette " + std::string(c.palette) + " --scale " +
                                 std::to_string(c.scale) + " --out " + out);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.output, "png: slot 9 is empty, skipped\n");
        EXPECT_NE(run.errors.find("slot 5: the last 160 bytes are not a whole tile row: 24 lines"),
                  std::string::npos)
            << run.errors;
        EXPECT_FALSE(file_exists(out + "/GBPIC009.png"));
        std::vector<PngRead> pngs = read_pngs({out + "/GBPIC002.png", out + "/GBPIC005.png"});
        const std::vector<uint8_t> *tiles[] = {&screen, &short_picture};
        const int lines[] = {144, 24};
        for (int k = 0; k < 2; ++k) {
            const PngRead &png = pngs[size_t(k)];
            ASSERT_EQ(png.mode, "P");
            EXPECT_EQ(png.bit_depth, 2);
            EXPECT_EQ(png.colour_type, 3);
            ASSERT_EQ(png.width, 160 * c.scale);
            ASSERT_EQ(png.height, lines[k] * c.scale);
            ASSERT_EQ(png.pixels.size(), size_t(png.width * png.height));
            ASSERT_EQ(png.palette.size(), 12u);
            if (!c.colours.empty()) {
                EXPECT_EQ(png.palette, c.colours);
            } else {
                for (int entry = 1; entry < 4; ++entry)
                    EXPECT_GT(luminance(png.palette, entry - 1), luminance(png.palette, entry));
            }
            int wrong = 0;
            for (int y = 0; y < png.height; ++y)
                for (int x = 0; x < png.width; ++x)
                    if (png.pixels[size_t(y * png.width + x)] !=
                        tile_pixel(*tiles[k], x / c.scale, y / c.scale))
                        ++wrong;
            EXPECT_EQ(wrong, 0);
        }
        EXPECT_EQ(pngs[0].text.at("Slot"), "2");
        EXPECT_EQ(pngs[1].text.at("Title"), "PIXOR album slot 5");
        EXPECT_EQ(pngs[1].text.at("Source"), "GBPIC005.DAT");
    }
}

// list names every slot that holds a picture and says what its file is
// like; png all exports those, and fails where a file is missing.
TEST_F(AlbumPngTest, ListAndAllShowTheAlbumAsItIs) {
    std::vector<uint8_t> picture = numbered_picture(18);
    save_slot(0, picture, 5760);
    save_slot(12, picture, 5760);
    save_slot(20, picture, 5760);
    save_slot(39, picture, 2 * 320);
    set_album_entry(3, 0); // selected, never saved
    save_album();
    ASSERT_EQ(unlink("GBPIC012.DAT"), 0);
    ASSERT_EQ(truncate("GBPIC020.DAT", 1000), 0);

    AlbumRun list = run_album("list");
    EXPECT_EQ(list.status, 0) << list.errors;
    EXPECT_EQ(list.output, "slot  bytes  lines  file           picture\n"
                           "   0   5760    144  GBPIC000.DAT   whole\n"
                           "  12   5760    144  GBPIC012.DAT   missing\n"
                           "  20   5760    144  GBPIC020.DAT   short: 1000 bytes\n"
                           "  39    640     16  GBPIC039.DAT   whole\n");

    AlbumRun all = run_album("png all");
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.errors.find("png: slot 12: cannot read GBPIC012.DAT: No such file"),
              std::string::npos)
        << all.errors;
    EXPECT_NE(all.errors.find("slot 20: GBPIC020.DAT holds 1000 of its 5760 bytes: 24 lines"),
              std::string::npos)
        << all.errors;
    for (const char *file : {"GBPIC000.png", "GBPIC020.png", "GBPIC039.png"})
        EXPECT_TRUE(file_exists(file)) << file;
    for (const char *file : {"GBPIC003.png", "GBPIC012.png", "GBPIC001.png"})
        EXPECT_FALSE(file_exists(file)) << file;
    std::vector<PngRead> pngs = read_pngs({"GBPIC020.png", "GBPIC039.png"});
    EXPECT_EQ(pngs[0].height, 24);
    EXPECT_EQ(pngs[0].pixels, tile_pixels(picture, 24));
    EXPECT_EQ(pngs[1].pixels, tile_pixels(picture, 16));
}

// Bad usage is status 2, a failed operation 1; either way one line in the
// usual form and no file written.
TEST_F(AlbumPngTest, RefusesWithOneLine) {
    save_slot(2, numbered_picture(18), 5760);
    ASSERT_EQ(mkdir("empty", 0777), 0);
    // A background image here is read before the installed one.
    write_file("PIXOR.pcx", bytes_of("not an image"));
    const Refusal refusals[] = {
        {"", 2, "no command given"},
        {"frob", 2, "unknown command 'frob'"},
        {"png", 2, "png: which slots?"},
        {"png 40", 2, "'40' is not a slot (0-39)"},
        {"png -1", 2, "'-1' is not a slot (0-39)"},
        {"png 2 --scale 17", 2, "--scale '17': a whole number from 1 to 16"},
        {"png 2 --scale 0", 2, "--scale '0'"},
        {"png 2 --scale 2x", 2, "--scale '2x'"},
        {"png 2 --scale", 2, "--scale needs a value"},
        {"png 2 --palette mauve", 2, "unknown palette 'mauve'"},
        {"png 2 --palette '#12345,#000000,#000000,#000000'", 2, "unknown palette"},
        {"png 2 --palette screen", 1, "no palette in PIXOR.pcx"},
        {"png 2 --frame", 2, "png: unknown option '--frame'"},
        {"png 2 --out nowhere/deeper", 1, "--out nowhere/deeper: No such file or directory"},
        {"png 2 --out ALBUM.DAT", 1, "--out ALBUM.DAT: not a directory"},
        {"-C nowhere list", 1, "cannot enter nowhere: No such file or directory"},
        {"-C", 2, "-C needs a directory"},
        {"-C empty png 2", 1, "png: no album here (ALBUM.DAT not found)"},
        {"-C empty list", 1, "list: no album here"},
        {"list 3", 2, "list: takes no arguments"},
    };
    for (const Refusal &refusal : refusals) {
        expect_refusal(refusal);
        EXPECT_FALSE(file_exists("GBPIC002.png")) << refusal.arguments;
    }
}

// -C works on another directory as if started there; --help says how.
TEST_F(AlbumPngTest, WorksInTheDirectoryOfMinusC) {
    ASSERT_EQ(mkdir("album", 0777), 0);
    ASSERT_EQ(chdir("album"), 0);
    save_slot(4, numbered_picture(18), 5760);
    ASSERT_EQ(chdir(".."), 0);
    AlbumRun run = run_album("-C album png 4 --scale 2");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(file_exists("album/GBPIC004.png"));
    AlbumRun help = run_album("--help");
    EXPECT_EQ(help.status, 0);
    for (const char *word : {"list", "png SLOT", "import FILE.png SLOT", "capture FILE",
                             "gif SLOT...|all", "sheet [SLOT...|all]", "rgb RED GREEN BLUE",
                             "-C DIR", "--dither", "--split", "--to-album", "--delay MS",
                             "--loop N", "--columns N", "--levels", "dmg", "pocket", "screen"})
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
}

} // namespace
