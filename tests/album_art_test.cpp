// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album gif, sheet and rgb: what Pillow reads back from the files
// they write, pixel for pixel, and their refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/font.h"
#include "tests/support/album_support.h"

namespace {

// Puts known pictures into album slots, runs pixor-album on them and compares the files it writes
// with pixels worked out here from the same tile bytes. read_gif and the support code's read_pngs
// do the decoding, while expected_sheet lays out a whole page independently of the program. The
// later tests check bounds, wording and refusals by exit status, output text and the files
// present. The fixture clears the global album table before each test, so that entries set by one
// test cannot reach the next in the same process.
class AlbumArtTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
    }
};

// The picture with every shade s turned into 3 - s: another picture of the
// same size.
std::vector<uint8_t> inverted(std::vector<uint8_t> tiles) {
    // Complementing a byte flips the plane bit of eight pixels, and with both planes flipped 2 *
    // high + low becomes 3 minus itself: shade 1 (high 0, low 1) becomes 2 (high 1, low 0).
    for (uint8_t &byte : tiles) byte = uint8_t(~byte);
    return tiles;
}

// A GIF as Pillow reads it: the loop count, each frame's duration and its
// pixels as red, green, blue.
struct GifRead {
    // A loop of -1 means that the file carries no loop count, which differs from a stored 0.
    int frames = 0, width = 0, height = 0, loop = -1;
    std::vector<int> durations;
    std::vector<std::vector<uint8_t>> pixels;
};

// Runs a small Python script on the file and parses what it prints; the pixels come back through
// one raw file a frame, named after the GIF with ".0", ".1" and so on. A failed run is recorded
// with EXPECT, since gtest's ASSERT cannot be used in a function that returns a value, so callers
// must check frames before they index anything.
GifRead read_gif(const std::string &file) {
    // The first line printed gives the frame count, width, height and loop count, and each further
    // line one frame's duration. The duration is asked for after seek, because Pillow's info
    // describes the current frame.
    const std::string script = R"(
import sys
from PIL import Image
image = Image.open(sys.argv[1])
print(image.n_frames, image.size[0], image.size[1], image.info.get('loop', -1))
for n in range(image.n_frames):
    image.seek(n)
    open('%s.%d' % (sys.argv[1], n), 'wb').write(image.convert('RGB').tobytes())
    print(image.info['duration'])
)";
    write_file("gif.py", bytes_of(script));
    std::string output;
    // stderr joins the captured output, so a Python traceback appears in the failure message.
    EXPECT_EQ(run_command(system_python() + " gif.py '" + file + "' 2>&1", &output), 0) << output;
    GifRead gif;
    std::istringstream fields(output);
    // If the output is an error text instead of numbers, the extraction sets frames to 0 and the
    // loop below does nothing.
    fields >> gif.frames >> gif.width >> gif.height >> gif.loop;
    for (int n = 0; n < gif.frames; ++n) {
        int duration = 0;
        fields >> duration;
        gif.durations.push_back(duration);
        gif.pixels.push_back(read_file(file + "." + std::to_string(n)));
    }
    return gif;
}

// The colour of a shade in a palette as Pillow lists it.
std::vector<uint8_t> colour(const std::vector<int> &palette, int shade) {
    // Three palette entries a shade: shade 2 of DMG is entries 6 to 8, that is 0x30, 0x62, 0x30.
    return {uint8_t(palette[size_t(3 * shade)]), uint8_t(palette[size_t(3 * shade + 1)]),
            uint8_t(palette[size_t(3 * shade + 2)])};
}

// Red, green, blue for shades 0 to 3 in turn, from the lightest, which is the paper, to the
// darkest.
const std::vector<int> DMG = {0x9B, 0xBC, 0x0F, 0x8B, 0xAC, 0x0F,
                              0x30, 0x62, 0x30, 0x0F, 0x38, 0x0F};
const std::vector<int> GREY = {255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0};

// Frames in the order given, empty slots skipped, each as tall as the
// tallest with paper below a shorter one; the delay in 10 ms units.
TEST_F(AlbumArtTest, GifHasAFrameASlotInOrder) {
    // A tile row is 20 tiles of 16 bytes, 320 bytes for 8 lines, so these pictures are 144, 32 and
    // 160 lines tall. The tall one is inverted so that a frame taken from the wrong slot shows up
    // in its pixels as well as in its height.
    std::vector<uint8_t> screen = numbered_picture(18), band = numbered_picture(4),
                         tall = inverted(numbered_picture(20));
    save_slot(3, screen, 5760);
    save_slot(7, band, 4 * 320);
    save_slot(12, tall, 20 * 320);
    // duration is what Pillow should report once the delay has been rounded to 10 ms steps: 333
    // becomes 330, 125 goes up to 130 and 4 goes down to 0. The first case pins the defaults, and
    // the third also covers the --option=value spelling.
    struct Case {
        const char *options;
        int scale, duration, loop;
        const std::vector<int> &palette;
    } cases[] = {
        {"", 1, 500, 0, GREY},
        {"--delay 333 --loop 3 --palette dmg --scale 2", 2, 330, 3, DMG},
        {"--delay=125 --loop 65535 --scale 3", 3, 130, 65535, GREY},
        {"--delay 4", 1, 0, 0, GREY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        // The slots are deliberately out of numerical order, with the empty slot 10 among them, so
        // sorting them or giving slot 10 a frame would fail below.
        AlbumRun run = run_album("gif 7 10 3 12 --out anim.gif " + std::string(c.options));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.output.find("gif: slot 10 is empty, skipped\n"), std::string::npos)
            << run.output;
        GifRead gif = read_gif("anim.gif");
        // ASSERT, because the loop below indexes the frames.
        ASSERT_EQ(gif.frames, 3);
        EXPECT_EQ(gif.width, 160 * c.scale);
        EXPECT_EQ(gif.height, 160 * c.scale);
        EXPECT_EQ(gif.loop, c.loop);
        EXPECT_EQ(gif.durations, std::vector<int>(3, c.duration));
        // In the order of the command line, slots 7, 3 and 12, with their heights in lines
        // alongside.
        const std::vector<uint8_t> *tiles[] = {&band, &screen, &tall};
        const int lines[] = {32, 144, 160};
        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(gif.pixels[size_t(n)].size(), size_t(gif.width * gif.height * 3));
            // Mismatches are counted and reported once a frame; at scale 3 a frame has 230400
            // pixels, each of which could otherwise fail on its own line.
            int wrong = 0;
            for (int y = 0; y < gif.height; ++y)
                for (int x = 0; x < gif.width; ++x) {
                    int row = y / c.scale;
                    // Dividing by the scale finds the source pixel. Rows past the picture's own
                    // height must be paper, and tile_pixel is not asked for them because the tiles
                    // end there: the band has no row 32.
                    int shade = row < lines[n] ? tile_pixel(*tiles[n], x / c.scale, row) : 0;
                    const uint8_t *got = &gif.pixels[size_t(n)][size_t(3 * (y * gif.width + x))];
                    wrong += !std::equal(got, got + 3, colour(c.palette, shade).begin());
                }
            EXPECT_EQ(wrong, 0) << "frame " << n;
        }
    }
    AlbumRun all = run_album("gif all --out all.gif");
    EXPECT_EQ(all.status, 0) << all.errors;
    GifRead gif = read_gif("all.gif");
    ASSERT_EQ(gif.frames, 3);
    // anim.gif is still the one from the last case, which has scale 1 and the grey palette like
    // all.gif, so the frames compare directly. Slot 3 was its second frame.
    EXPECT_EQ(gif.pixels[0], read_gif("anim.gif").pixels[1]); // slot 3 first
}

// The expected sheet: the cells of eight plus a label row, in rows of
// columns, each label centred under its cell, drawn from the font's glyphs.
std::vector<uint8_t>
expected_sheet(const std::vector<std::pair<int, const std::vector<uint8_t> *>> &cells,
               const std::vector<int> &lines, int columns, int *width, int *height) {
    // lines runs parallel to cells and gives each picture's height. It must not be empty, since
    // the largest element is dereferenced.
    int tallest = *std::max_element(lines.begin(), lines.end());
    // Every cell is as tall as the tallest picture, plus a gap of 2 and a label of 8 lines.
    int cell_height = tallest + 2 + 8;
    // With fewer cells than columns the page is only as wide as the cells need.
    int across = std::min(columns, int(cells.size()));
    // Rounds up: 4 cells in 3 columns make 2 rows, so with a tallest picture of 144 lines the page
    // is 8 + 3 * 168 = 512 wide and 8 + 2 * 162 = 332 high.
    int rows = (int(cells.size()) + columns - 1) / columns;
    *width = 8 + across * 168;
    *height = 8 + rows * (cell_height + 8);
    std::vector<uint8_t> page(size_t(*width * *height), 0);
    for (size_t n = 0; n < cells.size(); ++n) {
        // The margins and the gaps are 8 pixels, so the cell pitch is 168 across. In 3 columns,
        // cell 3 starts the second row at left 8, top 170 when the tallest picture has 144 lines.
        int left = 8 + int(n) % columns * 168, top = 8 + int(n) / columns * (cell_height + 8);
        for (int y = 0; y < lines[n]; ++y)
            for (int x = 0; x < 160; ++x)
                page[size_t((top + y) * *width + left + x)] =
                    uint8_t(tile_pixel(*cells[n].second, x, y));
        std::string label = std::to_string(cells[n].first);
        // Each character takes 8 pixels: "39" starts (160 - 16) / 2 = 72 pixels into its cell, "5"
        // starts 76 in.
        int label_left = left + (160 - 8 * int(label.size())) / 2;
        for (size_t k = 0; k < label.size(); ++k) {
            // A glyph row holds five pixels with bit 4 leftmost, drawn one pixel into the 8 pixel
            // character cell in shade 3.
            const uint8_t *glyph = font_glyph(uint8_t(label[k]));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 5; ++x)
                    if (glyph[y] & (0x10 >> x))
                        page[size_t((top + tallest + 2 + y) * *width + label_left + int(k) * 8 + 1 +
                                    x)] = 3;
        }
    }
    return page;
}

// All the album's pictures in slot order in a grid, each at the top of its
// cell over its number; named slots in their order, an empty one blank.
TEST_F(AlbumArtTest, SheetShowsEachPictureOverItsNumber) {
    // The heights differ, 144, 32 and 80 lines, so the sheet must pad its shorter pictures and
    // still put all labels of a row at the same height.
    std::vector<uint8_t> screen = numbered_picture(18), band = numbered_picture(4),
                         other = inverted(numbered_picture(10));
    save_slot(0, screen, 5760);
    save_slot(5, band, 4 * 320);
    save_slot(11, other, 10 * 320);
    save_slot(39, inverted(screen), 5760);
    std::vector<uint8_t> screen_inverted = inverted(screen);
    const std::vector<uint8_t> blank;

    AlbumRun all = run_album("sheet --columns 3 --out sheet.png");
    EXPECT_EQ(all.status, 0) << all.errors;
    AlbumRun named = run_album("sheet 5 6 39 --out named.png --palette dmg --scale 2");
    EXPECT_EQ(named.status, 0) << named.errors;
    // Position 0: the note about the empty slot comes first in the output.
    EXPECT_EQ(named.output.find("sheet: slot 6 is empty"), 0u) << named.output;
    std::vector<PngRead> pngs = read_pngs({"sheet.png", "named.png"});

    int width, height;
    std::vector<uint8_t> expected =
        expected_sheet({{0, &screen}, {5, &band}, {11, &other}, {39, &screen_inverted}},
                       {144, 32, 80, 144}, 3, &width, &height);
    const PngRead &sheet = pngs[0];
    EXPECT_EQ(sheet.mode, "P");
    // Two bits are enough for four shades. The pixels of this palette image are compared as
    // indices, and the colours are checked separately through the palette.
    EXPECT_EQ(sheet.bit_depth, 2);
    EXPECT_EQ(sheet.palette, GREY);
    // The sizes are asserted first, since the loop below indexes both pages with the same i.
    ASSERT_EQ(sheet.width, width);
    ASSERT_EQ(sheet.height, height);
    ASSERT_EQ(sheet.pixels.size(), expected.size());
    int wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i) wrong += sheet.pixels[i] != expected[i];
    EXPECT_EQ(wrong, 0);

    // Slot 6 holds no picture: its cell is paper, with its number.
    std::vector<uint8_t> empty(320 * 18, 0);
    // Slot 6 gets height 0, so nothing is taken from its zero-filled tiles and only its label is
    // drawn. Three cells fit in one row of 8 columns, which makes the page 512 x 170 before
    // scaling.
    expected = expected_sheet({{5, &band}, {6, &empty}, {39, &screen_inverted}}, {32, 0, 144}, 8,
                              &width, &height);
    const PngRead &scaled = pngs[1];
    EXPECT_EQ(scaled.palette, DMG);
    ASSERT_EQ(scaled.width, 2 * width);
    ASSERT_EQ(scaled.height, 2 * height);
    wrong = 0;
    // Each expected pixel must fill a 2 x 2 block, which halving both coordinates checks.
    for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x)
            wrong += scaled.pixels[size_t(y * scaled.width + x)] !=
                     expected[size_t(y / 2 * width + x / 2)];
    EXPECT_EQ(wrong, 0);
    // The Slots text keeps the empty slot 6 as well. A missing key makes at() throw, which gtest
    // reports as a failure.
    EXPECT_EQ(scaled.text.at("Slots"), "5 6 39");
}

// Each channel is one picture's shades through the levels; a PNG as import
// reads it stands in for a slot.
TEST_F(AlbumArtTest, RgbTakesEachChannelFromOnePicture) {
    std::vector<uint8_t> red = numbered_picture(18), green = inverted(red),
                         blue = numbered_picture(20);
    // Dropping 640 bytes removes two tile rows and leaves 5760, the same size as the others. Three
    // different pictures are needed so that swapped channels cannot go unnoticed.
    blue.erase(blue.begin(), blue.begin() + 640); // tile rows 2-19: a third picture
    save_slot(1, red, 5760);
    save_slot(2, green, 5760);
    save_slot(3, blue, 5760);
    ASSERT_EQ(mkdir("out", 0777), 0);
    // Exported in another palette on purpose: the second case reads this PNG as its green picture
    // and must get back the shades of slot 2, whatever colours the file uses.
    ASSERT_EQ(run_album("png 2 --palette pocket --out out").status, 0);
    // levels[s] is the channel value expected for shade s. The first case uses the defaults, the
    // second reverses them, and the third gives shades 0 and 1 the same level.
    struct Case {
        const char *arguments;
        std::vector<int> levels;
    } cases[] = {
        {"1 2 3", {255, 170, 85, 0}},
        {"1 out/GBPIC002.png 3 --levels 0,85,170,255", {0, 85, 170, 255}},
        {"1 2 3 --levels=255,255,9,0", {255, 255, 9, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        AlbumRun run = run_album("rgb " + std::string(c.arguments) + " --out colour.png");
        EXPECT_EQ(run.status, 0) << run.errors;
        PngRead png = read_pngs({"colour.png"})[0];
        EXPECT_EQ(png.mode, "RGB");
        EXPECT_EQ(png.bit_depth, 8);
        // In the PNG format colour type 2 is plain red, green and blue, with neither palette nor
        // alpha.
        EXPECT_EQ(png.colour_type, 2);
        ASSERT_EQ(png.width, 160);
        ASSERT_EQ(png.height, 144);
        ASSERT_EQ(png.pixels.size(), size_t(160 * 144 * 3));
        const std::vector<uint8_t> *channels[] = {&red, &green, &blue};
        int wrong = 0;
        // Channel k of a pixel may depend only on picture k: with the default levels, shade 1 in
        // red, 2 in green and 0 in blue gives 170, 85, 255.
        for (int y = 0; y < 144; ++y)
            for (int x = 0; x < 160; ++x)
                for (int k = 0; k < 3; ++k)
                    wrong += png.pixels[size_t(3 * (y * 160 + x) + k)] !=
                             c.levels[size_t(tile_pixel(*channels[k], x, y))];
        EXPECT_EQ(wrong, 0);
    }
}

// The words, each `count` times, joined by spaces.
std::string repeated(const std::string &word, int count) {
    std::string words;
    // The separator goes before every word but the first, so there is no trailing space, and a
    // count of 0 gives an empty string.
    for (int n = 0; n < count; ++n) words += (n == 0 ? "" : " ") + word;
    return words;
}

// A page or an animation beyond its bound is refused with one line before
// anything is built (the sheet at most 2^27 pixels at its scale, a GIF's
// frames 2^30 together), however often a slot is named; just inside, it is
// written. The system refuses what the whole would take, where no sanitizer
// reserves address space: 1 GiB.
TEST_F(AlbumArtTest, PagesAndAnimationsHaveABound) {
    save_slot(3, numbered_picture(18), 5760);
    // ulimit -v counts in units of 1024 bytes, so 1048576 of them make the 1 GiB.
    const std::string bound = SANITIZED ? "" : "ulimit -v 1048576;";
    // The sizes follow the sheet layout: one column of 2000 pictures at scale 16 is (8 + 168) * 16
    // = 2816 wide and (8 + 2000 * 162) * 16 = 5184128 high. Forty across make 138394960 pixels at
    // scale 11, over the bound, and 114376000 at scale 10, within it. For the GIF, 46604 frames of
    // 23040 pixels are the first count past 2^30; 46603 would still fit.
    struct Case {
        std::string arguments;
        int status;
        std::string says; // the line on stderr, or stdout when written
    } cases[] = {
        {repeated("3", 2000) + " --columns 1 --scale 16", 1,
         "sheet: a page of 2816 x 5184128 is more pixels than a page may hold (134217728)"},
        {repeated("3", 40) + " --columns 40 --scale 11", 1,
         "sheet: a page of 74008 x 1870 is more pixels than a page may hold (134217728)"},
        {repeated("3", 40) + " --columns 40 --scale 10", 0, "a.png: 40 pictures, 67280 x 1700"},
        {repeated("3", 2000) + " --scale 16", 1,
         "gif: 2000 frames of 2560 x 2304 are more pixels than an animation may hold "
         "(1073741824 in all its frames)"},
        {repeated("3", 46604), 1, "gif: 46604 frames of 160 x 144 are more pixels"},
        {repeated("3", 500), 0, "a.gif: 500 frames, 160 x 144"},
    };
    for (const Case &c : cases) {
        // The expected line also selects the command: the GIF cases have "gif" in it, as the
        // command's name or in a.gif, and the sheet cases do not.
        bool gif = c.says.find("gif") != std::string::npos;
        std::string command = gif ? "gif " : "sheet ";
        SCOPED_TRACE(command + c.says);
        // Both files go before each run, or one written by an earlier case would pass for this
        // one's output.
        unlink("a.png");
        unlink("a.gif");
        AlbumRun run =
            run_album(command + c.arguments + " --out " + (gif ? "a.gif" : "a.png"), bound);
        EXPECT_EQ(run.status, c.status) << run.errors;
        if (c.status == 0) {
            // A success must match the whole output, while a refusal is matched at its start and
            // must also mention "fewer".
            EXPECT_EQ(run.output, c.says + "\n");
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_EQ(line_count(run.errors), 1) << run.errors;
            EXPECT_EQ(run.errors.find("pixor-album: " + c.says), 0u) << run.errors;
            EXPECT_NE(run.errors.find("fewer"), std::string::npos) << run.errors;
        }
        // Holds in both directions: a success leaves a file and a refusal leaves none.
        EXPECT_EQ(file_exists("a.png") || file_exists("a.gif"), c.status == 0);
    }
}

// What the commands say counts one as one, and each line names its command.
TEST_F(AlbumArtTest, LinesSayOneAsOne) {
    save_slot(3, numbered_picture(18), 5760);
    // 961 bytes are three tile rows and one byte over, which the png case below reports as 24
    // usable lines.
    save_slot(8, numbered_picture(4), 3 * 320 + 1);
    save_slot(9, numbered_picture(18), 5760);
    // The file shrinks while the album still says 5760 bytes, so the listing has a short file to
    // report.
    ASSERT_EQ(truncate("GBPIC009.DAT", 1), 0);
    save_slot(10, numbered_picture(1), 1);
    // Here the album promises a single byte and the file holds none, so "0 of its 1 byte" needs
    // the singular.
    ASSERT_EQ(truncate("GBPIC010.DAT", 0), 0);
    // A PNG of 160 x 1 pixels: import has to fill it up to 8 lines, and rgb has to refuse it
    // beside the 144 lines of slot 3.
    make_png("line", "L", std::vector<uint8_t>(160, 3), 1);
    write_file("stray.txt", bytes_of("00\n"));
    struct Case {
        const char *arguments;
        const char *says; // on stdout or stderr
    } cases[] = {
        {"sheet 3 --out one.png", "one.png: 1 picture, 176 x 170\n"},
        {"gif 3 --out one.gif", "one.gif: 1 frame, 160 x 144\n"},
        {"import line.png 5", "import: 1 line, filled with paper to 8 (whole tile rows)\n"},
        {"rgb line.png 3 3 --out colour.png",
         "rgb: the three pictures differ in size: line.png has 1 line, slot 3 144\n"},
        {"list", "GBPIC009.DAT   short: 1 byte\n"},
        {"png 8", "png: slot 8: the last byte is not a whole tile row: 24 lines used\n"},
        {"png 10", "png: slot 10: GBPIC010.DAT holds 0 of its 1 byte: 0 lines used\n"},
        {"capture stray.txt", "capture: stray.txt:1: 1 byte outside packets\n"},
        {"capture " PIXOR_FIXTURES "/captures/game-boy-camera.txt --to-album 3",
         "pixor-album: capture: slot 3 holds a picture: --replace replaces it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        AlbumRun run = run_album(c.arguments);
        // The streams are joined, since some of these lines are notes of a successful run and
        // others are refusals.
        EXPECT_NE((run.output + run.errors).find(c.says), std::string::npos)
            << run.output << run.errors;
    }
}

// Each refusal is one line in the usual form, and writes nothing.
TEST_F(AlbumArtTest, RefusesWithOneLineAndWritesNothing) {
    // 144 lines against 32, for the refusal of rgb pictures that differ in size.
    save_slot(3, numbered_picture(18), 5760);
    save_slot(7, numbered_picture(4), 4 * 320);
    ASSERT_EQ(mkdir("folder", 0777), 0);
    ASSERT_EQ(mkdir("blank", 0777), 0);
    // write_blank_album is run from inside the folder that the -C cases name. The working
    // directory belongs to the whole process, so it has to be changed back before the remaining
    // files are written.
    ASSERT_EQ(chdir("blank"), 0);
    write_blank_album();
    ASSERT_EQ(chdir(".."), 0);
    // A background image here is read before the installed one.
    write_file("PIXOR.pcx", bytes_of("not an image"));
    // Each entry holds the arguments, the exit status and the expected text. Status 2 goes with a
    // command line that is wrong in itself, such as an unknown option or a number out of range;
    // status 1 goes with a well-formed one that cannot be carried out. Several numbers sit just
    // outside their range: slot 40, loop 65536, scale 17 and columns 0.
    const Refusal refusals[] = {
        {"gif --out a.gif", 2, "gif: which slots? SLOT... or all"},
        {"gif 10 --out a.gif", 1, "gif: no pictures in the slots given, nothing written"},
        {"-C blank gif all --out a.gif", 1, "gif: no pictures in the album"},
        {"-C blank sheet --out a.png", 1, "sheet: no pictures in the album"},
        {"sheet 10 11 --out a.png", 1, "sheet: no pictures in the slots given"},
        {"gif 3", 2, "gif: where to? --out FILE"},
        {"sheet 3 40 --out a.png", 2, "sheet: '40' is not a slot (0-39) or all"},
        {"gif 3 --out a.gif --palette mauve", 2, "gif: unknown palette 'mauve'"},
        {"sheet --out a.png --palette mauve", 2, "sheet: unknown palette 'mauve'"},
        {"gif 3 --out a.gif --palette screen", 1, "gif: palette screen: no palette in PIXOR.pcx"},
        {"gif 3 --out nowhere/a.gif", 1,
         "gif: cannot write nowhere/a.gif: nowhere: No such file or directory"},
        {"sheet --out ALBUM.DAT/a.png", 1,
         "sheet: cannot write ALBUM.DAT/a.png: ALBUM.DAT: not a directory"},
        {"rgb 3 3 3 --out folder", 1, "rgb: cannot write folder: a directory"},
        {"gif 3 --out a.gif --delay 1.5", 2, "gif: --delay '1.5': a whole number from 0 to 655350"},
        {"gif 3 --out a.gif --loop 65536", 2,
         "gif: --loop '65536': a whole number from 0 to 65535"},
        {"gif 3 --out a.gif --scale 17", 2, "gif: --scale '17': a whole number from 1 to 16"},
        {"sheet --out a.png --columns 0", 2, "sheet: --columns '0': a whole number from 1 to 40"},
        {"rgb 3 7 3 --out a.png", 1,
         "rgb: the three pictures differ in size: slot 3 has 144 lines, slot 7 32"},
        {"rgb 3 3 --out a.png", 2, "rgb: RED GREEN BLUE"},
        {"rgb 3 3 10 --out a.png", 1, "rgb: slot 10 is empty: no blue picture"},
        {"rgb 3 absent.png 3 --out a.png", 1, "rgb: cannot open absent.png"},
        {"rgb 3 ALBUM.DAT 3 --out a.png", 1, "rgb: ALBUM.DAT is not a PNG file"},
        {"rgb 3 3 3 --levels 1,2,3 --out a.png", 2, "rgb: --levels '1,2,3': four levels"},
        {"rgb 3 3 3 --levels 1,2,3,256 --out a.png", 2, "rgb: --levels '1,2,3,256'"},
        {"rgb 3 3 3 --dither some --out a.png", 2, "rgb: --dither 'some'"},
        {"gif 3 --out a.gif --columns 2", 2, "gif: unknown option '--columns'"},
    };
    // Taken after all the set-up and compared after every refusal, so a stray file is first
    // reported with the arguments that left it.
    auto before = directory_files();
    for (const Refusal &refusal : refusals) {
        expect_refusal(refusal);
        EXPECT_TRUE(directory_files() == before) << refusal.arguments;
    }
}

} // namespace
