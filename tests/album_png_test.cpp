// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album list and png: the album's slots listed, and exported as PNGs
// that Pillow reads back index for index.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/album_support.h"
#include "tests/support/pseudo_terminal.h"

namespace {

// Runs the pixor-album program on an album built in the test's working directory, then checks its
// exit status, its two output streams and the files it leaves. Each test saves its slots first,
// because the command reads the album from disk; damage such as a deleted or shortened picture
// file is done after the saving. Exported PNGs are read back and compared, pixel by pixel or by
// their colours, with the tile data that went in. Paths are relative throughout, so a test that
// changes directory has to change back before its next run.
class AlbumPngTest : public ProgramTest {
  protected:
    // The base set-up runs first and the clearing last, so a test's album holds just the slots it
    // saves itself. sizeof album covers the whole album only while it is an array; for a pointer
    // it would be the pointer's size.
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
    }
};

// Weighs red, green and blue in thousandths (299 + 587 + 114 = 1000) and leaves the sum undivided,
// since it is only compared: grey 170 gives 170000, grey 85 gives 85000. The palette is a flat
// list of three numbers an entry, so entry 2 starts at index 6.
int luminance(const std::vector<int> &palette, int entry) {
    return 299 * palette[size_t(3 * entry)] + 587 * palette[size_t(3 * entry + 1)] +
           114 * palette[size_t(3 * entry + 2)];
}

// Every palette at some scale: slot 2 is a whole screen, slot 5 three tile
// rows and half of a fourth (exported to its last whole line), slot 9 empty.
TEST_F(AlbumPngTest, WritesEachSlotIndexedWithThePaletteAndScale) {
    copy_background();
    // A tile row is 320 bytes and 8 lines, so 18 rows make 5760 bytes and 144 lines. Slot 5 is
    // saved with 3 * 320 + 160 = 1120 bytes: three whole rows, 24 lines, and 160 bytes over.
    std::vector<uint8_t> screen = numbered_picture(18), short_picture = numbered_picture(4);
    save_slot(2, screen, 5760);
    save_slot(5, short_picture, 3 * 320 + 160);
    std::vector<uint8_t> background = read_file("PIXOR.pcx");
    // The last 768 bytes of the file are 256 colours of three bytes; the first 12 of them are
    // entries 0 to 3, the four a PNG of tiles needs.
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
    // Numbers a fresh directory for each case, out0 to out4, so no case can pass on a PNG that an
    // earlier one wrote.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.palette);
        std::string out = "out" + std::to_string(n++);
        ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
        AlbumRun run = run_album("png 2 5 9 --palette " + std::string(c.palette) + " --scale " +
                                 std::to_string(c.scale) + " --out " + out);
        EXPECT_EQ(run.status, 0) << run.errors;
        // A line for each file written, at its size.
        auto size = [&](int lines) {
            return std::to_string(160 * c.scale) + " x " + std::to_string(lines * c.scale);
        };
        // Slot 9 is named last in the arguments yet its line is expected first: empty slots are
        // reported before the lines for the files written.
        EXPECT_EQ(run.output, "png: slot 9 is empty, skipped\n" + out + "/GBPIC002.png: slot 2, " +
                                  size(144) + "\n" + out + "/GBPIC005.png: slot 5, " + size(24) +
                                  "\n");
        // The cut is told on the error stream while the status stays 0, so a leftover part of a
        // tile row is a remark and not a failure.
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
            // Four colours fit in two bits a pixel; colour type 3 is PNG's indexed kind. An export
            // widened to 8 bits or to RGB would look the same but fail here.
            EXPECT_EQ(png.bit_depth, 2);
            EXPECT_EQ(png.colour_type, 3);
            ASSERT_EQ(png.width, 160 * c.scale);
            ASSERT_EQ(png.height, lines[k] * c.scale);
            // The size has to be certain before the loops below index pixels by y * width + x,
            // hence an assertion that ends the test.
            ASSERT_EQ(png.pixels.size(), size_t(png.width * png.height));
            ASSERT_EQ(png.palette.size(), 12u);
            if (!c.colours.empty()) {
                EXPECT_EQ(png.palette, c.colours);
            } else {
                // The built-in colours are not pinned to values, only to their order: each entry
                // must be strictly lighter than the next, so two equal shades fail too.
                for (int entry = 1; entry < 4; ++entry)
                    EXPECT_GT(luminance(png.palette, entry - 1), luminance(png.palette, entry));
            }
            // Mismatches are counted and reported once. At scale 16 a whole screen is 2560 x 2304,
            // nearly six million pixels, far too many for a check each.
            int wrong = 0;
            // Dividing by the scale maps every block of output pixels to one source pixel: at
            // scale 3, columns 3, 4 and 5 all have to equal column 1.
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
    // Two tile rows, 640 bytes, so 16 lines: a short picture whose file is complete is listed as
    // whole.
    save_slot(39, picture, 2 * 320);
    set_album_entry(3, 0); // selected, never saved
    save_album();
    // The files are damaged only now, after the album is saved, so its entries still promise 5760
    // bytes for slots 12 and 20.
    ASSERT_EQ(unlink("GBPIC012.DAT"), 0);
    ASSERT_EQ(truncate("GBPIC020.DAT", 1000), 0);

    AlbumRun list = run_album("list");
    EXPECT_EQ(list.status, 0) << list.errors;
    // Bytes and lines come from the album's entry, the last column from the file itself: slot 20
    // still shows 5760 and 144 beside its 1000 bytes. Slot 3, with length 0, has no line at all. A
    // damaged file does not make list fail.
    EXPECT_EQ(list.output, "slot  bytes  lines  file           picture\n"
                           "   0   5760    144  GBPIC000.DAT   whole\n"
                           "  12   5760    144  GBPIC012.DAT   missing\n"
                           "  20   5760    144  GBPIC020.DAT   short: 1000 bytes\n"
                           "  39    640     16  GBPIC039.DAT   whole\n");

    // One unreadable slot makes the status 1 but does not end the run: slots 20 and 39 come after
    // the missing 12 and are still exported.
    AlbumRun all = run_album("png all");
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.errors.find("png: slot 12: cannot read GBPIC012.DAT: No such file"),
              std::string::npos)
        << all.errors;
    // 1000 bytes hold three whole tile rows of 320 and 40 bytes over, hence 3 * 8 = 24 lines.
    EXPECT_NE(all.errors.find("slot 20: GBPIC020.DAT holds 1000 of its 5760 bytes: 24 lines"),
              std::string::npos)
        << all.errors;
    for (const char *file : {"GBPIC000.png", "GBPIC020.png", "GBPIC039.png"})
        EXPECT_TRUE(file_exists(file)) << file;
    // Three reasons for no file: slot 3 was selected but has no picture, slot 12 lost its file,
    // and slot 1 was never touched.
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
    // Slot 2 holds a good picture, so a refused "png 2 ..." is refused for its options and not for
    // want of something to export.
    save_slot(2, numbered_picture(18), 5760);
    ASSERT_EQ(mkdir("empty", 0777), 0);
    // A background image here is read before the installed one.
    write_file("PIXOR.pcx", bytes_of("not an image"));
    // The values sit just outside the limits, such as slot 40 and scales 0 and 17. A palette that
    // cannot be parsed is status 2, while "screen" is a valid name whose file turns out bad, so
    // status 1.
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
        // Nothing removes the PNG between refusals, so a file written by one of them would fail
        // the later ones as well; the first failure names the culprit.
        EXPECT_FALSE(file_exists("GBPIC002.png")) << refusal.arguments;
    }
}

// png says what it wrote, a line a file (-q drops them); when nothing at all
// is written it fails, and makes no --out directory.
TEST_F(AlbumPngTest, SaysEachFileAndFailsOnNothing) {
    save_slot(2, numbered_picture(18), 5760);
    save_slot(7, numbered_picture(18), 5760);
    // Slot 7 keeps its entry in the album but loses its file, which makes it missing rather than
    // empty.
    ASSERT_EQ(unlink("GBPIC007.DAT"), 0);
    ASSERT_EQ(mkdir("blank", 0777), 0);
    // An album file of zeros is a valid album without pictures. It leads to "no pictures in the
    // album", where a directory without ALBUM.DAT gives "no album here".
    write_file("blank/ALBUM.DAT", std::vector<uint8_t>(602, 0));
    const std::string nothing = ", nothing written\n",
                      missing = "pixor-album: png: slot 7: cannot read GBPIC007.DAT: No such "
                                "file or directory\n";
    // The cases separate three outcomes: nothing written is status 1 and no directory, some
    // written is status 1 with the good file kept, and all written is status 0 even if empty slots
    // were skipped. Slot 2 given twice is written once. After -C the --out path counts from the
    // new directory, hence ../made.
    struct Case {
        const char *arguments;
        int status;
        const char *output;
        std::string errors;
        bool made, written; // the --out directory "made", slot 2's PNG
    } cases[] = {
        {"png 0 --out made", 1, "png: slot 0 is empty, skipped\n",
         "pixor-album: png: no pictures in the slots given" + nothing, false, false},
        {"-C blank png all --out ../made", 1, "",
         "pixor-album: png: no pictures in the album" + nothing, false, false},
        {"png 7 --out made", 1, "",
         missing + "pixor-album: png: no pictures in the slots given" + nothing, false, false},
        {"png 0 2 2 --out made --scale 2", 0,
         "png: slot 0 is empty, skipped\nmade/GBPIC002.png: slot 2, 320 x 288\n", "", true, true},
        {"png 2 7", 1, "GBPIC002.png: slot 2, 160 x 144\n", missing, false, true},
        {"-q png 0 2 --out made", 0, "", "", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        // The cases share their output names, so whatever the last one left must go before made
        // and written can say anything about this one.
        run_command("rm -rf made GBPIC002.png");
        AlbumRun run = run_album(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(file_exists("made"), c.made);
        // The PNG lands in made or in the working directory, depending on --out; either place
        // counts as written.
        EXPECT_EQ(file_exists("made/GBPIC002.png") || file_exists("GBPIC002.png"), c.written);
    }
}

// --out - writes the one file to standard output, whole and alone (what the
// command says goes to the error stream), but never to a terminal.
TEST_F(AlbumPngTest, OutMinusIsStandardOutputButNotATerminal) {
    save_slot(2, numbered_picture(18), 5760);
    // The end of every PNG: the name of its last chunk and that chunk's four checksum bytes.
    // Finding them last shows that the file is complete and nothing follows it.
    const std::string png_end = std::string("IEND\xae\x42\x60\x82", 8);
    struct Case {
        const char *arguments;
        std::string ends; // the file's last bytes
        const char *says;
    } cases[] = {
        {"png 2 --out -", png_end, "-: slot 2, 160 x 144\n"},
        {"sheet 2 --out -", png_end, "-: 1 picture, 176 x 170\n"},
        {"rgb 2 2 2 --out -", png_end, "-: 160 x 144, red slot 2, green slot 2, blue slot 2\n"},
        {"gif 2 --out -", ";", "-: 1 frame, 160 x 144\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        AlbumRun run = run_album(c.arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        // An exact match: the line that otherwise goes to standard output has moved to the error
        // stream, with "-" in place of the file name.
        EXPECT_EQ(run.errors, c.says);
        // Without this, output shorter than the expected ending would make the unsigned
        // subtraction below wrap round.
        ASSERT_GT(run.output.size(), c.ends.size());
        EXPECT_EQ(run.output.substr(run.output.size() - c.ends.size()), c.ends);

        std::string terminal;
        int master = open_pseudo_terminal(&terminal);
        // Only standard output is the terminal; errors go to a file so that the refusal can be
        // read and does not count as bytes on the terminal.
        int status = run_command(std::string(PIXOR_ALBUM_BINARY) + " " + c.arguments + " >" +
                                 terminal + " 2>album-errors.txt </dev/null");
        std::string errors = text_of(read_file("album-errors.txt"));
        EXPECT_EQ(status, 1);
        EXPECT_EQ(line_count(errors), 1) << errors;
        EXPECT_NE(errors.find("--out - writes binary to standard output, which is a terminal"),
                  std::string::npos)
            << errors;
        // With nothing written, a blocking read could wait for ever. Now it returns at once, and
        // both 0 and -1 mean that no bytes came.
        fcntl(master, F_SETFL, O_NONBLOCK);
        char shown[64];
        EXPECT_LE(read(master, shown, sizeof shown), 0) << "the terminal got bytes";
        close(master);
    }
}

// -C works on another directory as if started there; --help says how.
TEST_F(AlbumPngTest, WorksInTheDirectoryOfMinusC) {
    ASSERT_EQ(mkdir("album", 0777), 0);
    // The slot is saved from inside album because the helpers write to the current directory;
    // going back up afterwards leaves -C as the only way for the command to find it.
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
