// SPDX-License-Identifier: GPL-3.0-or-later
// The look of printed paper: --paper's colour for the lightest shade, and
// --look print's dots, read back by Pillow; the exposure's effect on them.
#include <algorithm>
#include <random>
#include <set>

#include "album/tool.h"
#include "tests/support/album_support.h"

namespace {

constexpr int SCALE = 4;
// Four patches of 12 x 12 dots, shades 0 to 3, on white; random shades
// below them.
constexpr int PATCH = 12, PATCH_TOP = 8;
int patch_left(int shade) {
    return 8 + shade * 24;
}

std::vector<uint8_t> test_shades() {
    std::vector<uint8_t> shades(160 * 144, 0);
    for (int shade = 0; shade < 4; ++shade)
        for (int y = PATCH_TOP; y < PATCH_TOP + PATCH; ++y)
            for (int x = patch_left(shade); x < patch_left(shade) + PATCH; ++x)
                shades[size_t(y * 160 + x)] = uint8_t(shade);
    std::mt19937 random(9);
    for (size_t i = 48 * 160; i < shades.size(); ++i) shades[i] = uint8_t(random() % 4);
    return shades;
}

std::vector<uint8_t> tiles_of(const std::vector<uint8_t> &shades) {
    std::vector<uint8_t> tiles(shades.size() / 4);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 160; ++x) {
            size_t at = tile_line_offset(x, y);
            uint8_t shade = shades[size_t(y * 160 + x)], mask = uint8_t(0x80 >> (x % 8));
            if (shade & 1) tiles[at] |= mask;
            if (shade & 2) tiles[at + 1] |= mask;
        }
    return tiles;
}

// The colour of pixel i of an indexed PNG.
std::vector<int> colour(const PngRead &png, size_t i) {
    size_t entry = 3 * size_t(png.pixels[i]);
    return {png.palette[entry], png.palette[entry + 1], png.palette[entry + 2]};
}

// The grey of each pixel of a PNG in the printer's greys.
std::vector<int> greys(const PngRead &png) {
    std::vector<int> levels;
    for (size_t i = 0; i < png.pixels.size(); ++i) levels.push_back(colour(png, i)[0]);
    return levels;
}

// The first frame of a GIF as Pillow reads it, saved as a PNG of the same
// indices and colours.
void gif_frame_png(const std::string &gif, const std::string &png) {
    std::string output;
    ASSERT_EQ(run_command(system_python() + " -c \"from PIL import Image; Image.open('" + gif +
                              "').save('" + png + "')\" 2>&1",
                          &output),
              0)
        << output;
}

class AlbumLookTest : public ProgramTest {
  protected:
    std::vector<uint8_t> shades = test_shades();
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
        save_slot(0, tiles_of(shades), 5760);
    }
    int shade(int x, int y) const {
        return x < 0 || y < 0 || x >= 160 || y >= 144 ? 0 : shades[size_t(y * 160 + x)];
    }
};

// Plain: only shade 0's colour changes, to the paper's; every pixel keeps
// its shade.
TEST_F(AlbumLookTest, PaperTakesTheLightestShade) {
    struct Case {
        const char *paper;
        std::vector<int> colour;
    } cases[] = {
        {"white", {255, 255, 255}}, {"yellow", {247, 250, 220}}, {"blue", {220, 250, 242}},
        {"Pink", {255, 221, 232}},  {"'#0A0b0C'", {10, 11, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paper);
        AlbumRun run = run_album(std::string("png 0 --out out --paper ") + c.paper);
        ASSERT_EQ(run.status, 0) << run.errors;
        PngRead png = read_pngs({"out/GBPIC000.png"})[0];
        std::vector<int> palette = c.colour;
        palette.insert(palette.end(), {170, 170, 170, 85, 85, 85, 0, 0, 0});
        EXPECT_EQ(png.palette, palette);
        EXPECT_EQ(png.pixels, shades);
    }
    // The same for the sheet's paper and the GIF's.
    AlbumRun sheet = run_album("sheet 0 --out sheet.png --paper pink");
    AlbumRun gif = run_album("gif 0 --out film.gif --paper pink");
    ASSERT_EQ(sheet.status + gif.status, 0) << sheet.errors << gif.errors;
    gif_frame_png("film.gif", "film.png");
    for (const PngRead &image : read_pngs({"sheet.png", "film.png"}))
        EXPECT_EQ(std::vector<int>(image.palette.begin(), image.palette.begin() + 6),
                  (std::vector<int>{255, 221, 232, 170, 170, 170}));
}

TEST_F(AlbumLookTest, PrintedDotsOnPaper) {
    for (const char *arguments : {"--look print --paper pink --out pink", "--look print --out a",
                                  "--look print --out b", "--scale 4 --out plain"})
        ASSERT_EQ(run_album(std::string("png 0 ") + arguments).status, 0) << arguments;
    std::vector<PngRead> pngs =
        read_pngs({"pink/GBPIC000.png", "a/GBPIC000.png", "b/GBPIC000.png", "plain/GBPIC000.png"});
    const PngRead &pink = pngs[0], &print = pngs[1], &plain = pngs[3];
    ASSERT_EQ(print.mode, "P");
    EXPECT_EQ(print.bit_depth, 8);
    ASSERT_EQ(print.width, 160 * SCALE);
    ASSERT_EQ(print.height, 144 * SCALE);
    ASSERT_EQ(print.palette.size(), 256u * 3);
    ASSERT_EQ(pink.pixels.size(), print.pixels.size());
    EXPECT_EQ(print.text.at("Look"), "print");
    EXPECT_EQ(pink.text.at("Paper"), "pink");

    // The size of a print: 180 dots an inch, in pixels a metre.
    std::vector<uint8_t> file = read_file("a/GBPIC000.png");
    std::string bytes = text_of(file);
    size_t physical = bytes.find("pHYs");
    ASSERT_NE(physical, std::string::npos);
    uint32_t per_metre = uint32_t(file[physical + 4]) << 24 | uint32_t(file[physical + 5]) << 16 |
                         uint32_t(file[physical + 6]) << 8 | file[physical + 7];
    EXPECT_EQ(per_metre, 28346u);

    // Paper exactly, wherever no dot around is inked, and in the middle of
    // every white dot whatever its neighbours.
    int bare = 0, wrong = 0, inked = 0;
    for (int y = 0; y < pink.height; ++y)
        for (int x = 0; x < pink.width; ++x) {
            int dx = x / SCALE, dy = y / SCALE;
            bool around = false;
            for (int ny = dy - 1; ny <= dy + 1; ++ny)
                for (int nx = dx - 1; nx <= dx + 1; ++nx) around |= shade(nx, ny) != 0;
            bool middle = x % SCALE == 1 || x % SCALE == 2;
            middle &= y % SCALE == 1 || y % SCALE == 2;
            bool is_paper =
                colour(pink, size_t(y * pink.width + x)) == std::vector<int>{255, 221, 232};
            if (!around || (shade(dx, dy) == 0 && middle)) {
                ++bare;
                wrong += !is_paper;
            } else {
                inked += !is_paper;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(bare, 10000);
    EXPECT_GT(inked, 10000);

    // Each patch as dark as its shade's grey, in the order of the shades,
    // varying from dot to dot; not a plain enlargement.
    std::vector<int> printed = greys(print), enlarged = greys(plain);
    double previous = 256;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        double sum = 0;
        int count = 0;
        std::set<int> levels;
        // The patch's inner dots, away from the white around it.
        for (int y = (PATCH_TOP + 2) * SCALE; y < (PATCH_TOP + PATCH - 2) * SCALE; ++y)
            for (int x = (patch_left(k) + 2) * SCALE; x < (patch_left(k) + PATCH - 2) * SCALE;
                 ++x) {
                int level = printed[size_t(y * print.width + x)];
                sum += level;
                ++count;
                levels.insert(level);
            }
        double mean = sum / count;
        EXPECT_NEAR(mean, 255 - 85 * k, k == 0 ? 0 : 16);
        EXPECT_LT(mean, previous);
        previous = mean;
        if (k == 1 || k == 2) {
            EXPECT_GE(levels.size(), 8u);
        }
    }
    int unlike = 0;
    for (size_t i = 0; i < printed.size(); ++i) unlike += std::abs(printed[i] - enlarged[i]) > 8;
    EXPECT_GT(unlike, int(printed.size()) / 10);
    EXPECT_EQ(read_file("a/GBPIC000.png"), read_file("b/GBPIC000.png"));
}

// The GIF's frames are the PNG's dots; the sheet draws its page with them.
TEST_F(AlbumLookTest, GifAndSheetPrintTheSameWay) {
    for (const char *arguments : {"png 0 --look print --paper blue --scale 5",
                                  "gif 0 --look print --paper blue --scale "
                                  "5 --out film.gif",
                                  "sheet 0 --look print --paper blue --out sheet.png"})
        ASSERT_EQ(run_album(arguments).status, 0) << arguments;
    gif_frame_png("film.gif", "film.png");
    std::vector<PngRead> images = read_pngs({"GBPIC000.png", "film.png", "sheet.png"});
    const PngRead &png = images[0], &gif = images[1], &sheet = images[2];
    ASSERT_EQ(gif.pixels.size(), png.pixels.size());
    int different = 0;
    for (size_t i = 0; i < png.pixels.size(); ++i) different += colour(gif, i) != colour(png, i);
    EXPECT_EQ(different, 0);
    ASSERT_EQ(sheet.width, (8 + 160 + 8) * 4);
    EXPECT_EQ(sheet.bit_depth, 8);
    // The page's margin is bare paper; the dark patch is inked.
    for (size_t i = 0; i < size_t(sheet.width) * 8 * 4; ++i)
        ASSERT_EQ(colour(sheet, i), (std::vector<int>{220, 250, 242})) << i;
    size_t dark = size_t((8 + PATCH_TOP + 6) * 4 * sheet.width + (8 + patch_left(3) + 6) * 4);
    EXPECT_LT(colour(sheet, dark)[0], 40);
}

// A capture's prints are drawn as dark as their exposure byte says: the
// shared camera print (sent with 0x7F) again with 0x00 and 0x40, the usual
// one, which draws the print as the album's picture of it is drawn.
TEST_F(AlbumLookTest, CapturedPrintsAsDarkAsTheirExposure) {
    std::string capture = text_of(read_file(PIXOR_FIXTURES "/captures/game-boy-camera.txt"));
    const std::string sent = "88 33 02 00 04 00 01 13 E4 7F 7D 01";
    size_t print = capture.find(sent);
    ASSERT_NE(print, std::string::npos);
    struct Case {
        const char *exposure, *checksum;
    } cases[] = {{"00", "FE 00"}, {"40", "3E 01"}, {"7F", "7D 01"}};
    std::vector<std::string> files;
    for (const Case &c : cases) {
        std::string name = std::string("exposure-") + c.exposure;
        write_file(name + ".txt",
                   bytes_of(capture.substr(0, print) + "88 33 02 00 04 00 01 13 E4 " + c.exposure +
                            " " + c.checksum + capture.substr(print + sent.size())));
        AlbumRun run = run_album("capture " + name + ".txt --split --look print");
        ASSERT_EQ(run.status, 0) << run.errors;
        files.push_back(name + "-1.png");
    }
    ASSERT_EQ(run_album("capture exposure-40.txt --split --to-album 1").status, 0);
    ASSERT_EQ(run_album("png 1 --look print").status, 0);
    files.push_back("GBPIC001.png");
    std::vector<PngRead> pngs = read_pngs(files);
    double previous = 256;
    for (size_t k = 0; k < 3; ++k) {
        std::vector<int> levels = greys(pngs[k]);
        double mean = 0;
        for (int level : levels) mean += level;
        mean /= double(levels.size());
        EXPECT_LT(mean, previous - 5) << cases[k].exposure;
        previous = mean;
    }
    EXPECT_EQ(pngs[1].pixels, pngs[3].pixels);
    EXPECT_EQ(pngs[1].palette, pngs[3].palette);
}

// The exposure of the print darkens or lightens the dots by up to a quarter:
// measured in their middles, where no neighbour reaches.
TEST(LookLinesTest, ExposureDarkensOrLightensByAQuarter) {
    for (uint8_t shade : {1, 2}) {
        SCOPED_TRACE(int(shade));
        Picture picture;
        picture.width = 16;
        picture.lines = 16;
        picture.shades.assign(16 * 16, shade);
        double ink[3];
        const uint8_t exposures[] = {0x00, USUAL_EXPOSURE, 0x7F};
        for (int k = 0; k < 3; ++k) {
            Look look;
            look.print = true;
            look.exposure = exposures[k];
            LookLines lines(picture, SCALE, look);
            std::vector<uint8_t> line(size_t(lines.width()));
            double sum = 0;
            int count = 0;
            for (int y = SCALE / 2; y < 16 * SCALE; y += SCALE) {
                lines.line(y, line.data());
                for (int x = SCALE / 2; x < 16 * SCALE; x += SCALE, ++count) sum += line[size_t(x)];
            }
            ink[k] = sum / count;
        }
        EXPECT_NEAR(ink[1], 255.0 * shade / 3, 3);
        EXPECT_NEAR(ink[0] / ink[1], 0.75, 0.02);
        EXPECT_NEAR(ink[2] / ink[1], 1.25, 0.02);
    }
}

} // namespace
