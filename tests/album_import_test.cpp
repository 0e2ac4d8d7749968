// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album import: PNGs of every colour type as a slot's picture, the
// same pixels back out of png and on the printer's sheet, refusals that
// write nothing, and a kill at any moment leaving the slot whole.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "tests/support/album_support.h"

#ifndef PIXOR_KILL_AT_RENAME
#define PIXOR_KILL_AT_RENAME ""
#endif

namespace {

const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

// The slot's picture as png exports it, colour indices.
std::vector<uint8_t> exported(int slot) {
    std::string name = "GBPIC0" + std::to_string(slot / 10) + std::to_string(slot % 10) + ".png";
    unlink(name.c_str());
    AlbumRun run = run_album("png " + std::to_string(slot));
    EXPECT_EQ(run.status, 0) << run.errors;
    if (!file_exists(name)) return {};
    return read_pngs({name})[0].pixels;
}

class AlbumImportTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
    }
};

// Each colour type Pillow writes comes back out of png as the same indices;
// a picture in one of the tool's own palettes comes back exactly however
// its greens' luminances fall.
TEST_F(AlbumImportTest, ImportThenPngGivesTheSamePixels) {
    std::vector<uint8_t> picture = tile_pixels(numbered_picture(18), 144);
    std::vector<uint8_t> black_and_white = picture;
    for (uint8_t &pixel : black_and_white) pixel = pixel < 2 ? 0 : 3;
    struct Case {
        const char *mode;
        const std::vector<uint8_t> *pixels;
    } cases[] = {{"L", &picture}, {"RGB", &picture},  {"RGBA", &picture},     {"LA", &picture},
                 {"P", &picture}, {"I;16", &picture}, {"1", &black_and_white}};
    int slot = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        std::string name = std::string("in") + std::to_string(slot);
        make_png(name, c.mode, *c.pixels, 144);
        AlbumRun run = run_album("import " + name + ".png " + std::to_string(slot));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(exported(slot), *c.pixels);
        ++slot;
    }
    // Written by the tool in green, enlarged or not, read back as the same
    // shades, from a file or standard input; and a height that is not whole
    // tile rows filled up with paper.
    for (const char *scale : {"1", "3", "16"}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(run_album(std::string("png 0 --palette=DMG --out . --scale ") + scale).status, 0);
        ASSERT_EQ(rename("GBPIC000.png", "green.png"), 0);
        EXPECT_EQ(
            run_command(std::string(PIXOR_ALBUM_BINARY) + " import --replace - 20 <green.png"), 0);
        EXPECT_EQ(exported(20), picture);
    }
    std::vector<uint8_t> part = tile_pixels(numbered_picture(19), 150);
    make_png("part", "L", part, 150);
    AlbumRun run = run_album("import part.png 21");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "import: 150 lines, filled with paper to 152 (whole tile rows)\n"
                          "slot 21: 152 lines, from part.png\n");
    part.resize(152 * 160, 0);
    EXPECT_EQ(exported(21), part);
    AlbumRun list = run_album("list");
    EXPECT_NE(list.output.find("  21   6080    152  GBPIC021.DAT   whole\n"), std::string::npos)
        << list.output;
}

// The picture imported to slot 0 is what PIXOR shows at start, and its PRINT
// puts those pixels on the simulated printer's sheet.
TEST_F(AlbumImportTest, PixorPrintsTheImportedPicture) {
    std::vector<uint8_t> picture = tile_pixels(numbered_picture(18), 144);
    make_png("in", "RGB", picture, 144);
    ASSERT_EQ(run_album("import in.png 0").status, 0);
    copy_background();
    ProgramRun run =
        run_program(click(280, 116) + "wait 20\n" + click(280, 64), "--printer-output sheet.png");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<PngRead> sheets = read_pngs({"sheet-1.png"});
    ASSERT_EQ(sheets[0].mode, "L");
    ASSERT_EQ(sheets[0].width, 160);
    ASSERT_EQ(sheets[0].height, 144); // the margins start at 0
    std::vector<uint8_t> greys;
    for (uint8_t pixel : picture) greys.push_back(uint8_t(255 - 85 * pixel));
    EXPECT_EQ(sheets[0].pixels, greys);
    EXPECT_FALSE(file_exists("sheet-2.png"));
}

// Each refusal: its status, one line saying why, and not a byte written.
TEST_F(AlbumImportTest, RefusesWithOneLineAndWritesNothing) {
    std::vector<uint8_t> picture = tile_pixels(numbered_picture(18), 144);
    save_slot(3, numbered_picture(18), 5760);
    make_png("good", "L", picture, 144);
    std::vector<uint8_t> wide(161 * 16, 1), tall(160 * 808, 2), five = picture;
    make_png("wide", "L", wide, 16);
    // Twice as wide: whole 2 x 2 blocks but one, or lines of half a block.
    std::vector<uint8_t> doubled;
    for (int y = 0; y < 144 * 2; ++y)
        for (int x = 0; x < 160 * 2; ++x) doubled.push_back(picture[size_t(y / 2 * 160 + x / 2)]);
    std::vector<uint8_t> odd(doubled.begin(), doubled.begin() + 320 * 3);
    doubled[9 * 320 + 5] = uint8_t((doubled[9 * 320 + 5] + 1) % 4);
    make_png("mixed", "L", doubled, 288);
    make_png("odd", "L", odd, 3);
    make_png("tall", "L", tall, 808);
    make_png("five", "P", five, 144);
    // The fifth shade: a level between the printer's greys.
    write_file("fifth.py", bytes_of("from PIL import Image\n"
                                    "image = Image.open('good.png')\n"
                                    "image.putpixel((5, 5), 100)\n"
                                    "image.save('five.png')\n"));
    ASSERT_EQ(run_command(system_python() + " fifth.py"), 0);
    std::vector<uint8_t> good = read_file("good.png");
    write_file("cut.png", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)));
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x55; // inside the image data: its check fails
    write_file("flipped.png", flipped);
    write_file("text.png", bytes_of("not a picture at all\n"));
    write_file("empty.png", {});
    struct Case {
        const char *arguments;
        int status;
        const char *says;
    } cases[] = {
        {"import text.png 3", 1, "import: text.png is not a PNG file"},
        {"import empty.png 3", 1, "import: empty.png is not a PNG file"},
        {"import /dev/zero 3", 1, "import: /dev/zero is not a PNG file"},
        {"import cut.png 3", 1, "import: cut.png is damaged: "},
        {"import flipped.png 3", 1, "import: flipped.png is damaged: "},
        {"import wide.png 3", 1, "import: wide.png is 161 pixels wide, not 160"},
        {"import mixed.png 4", 1,
         "import: mixed.png is 2 times 160 pixels wide but its 2 x 2 block at (4, 8) is not one "
         "colour: scale it to 160 pixels wide first"},
        {"import odd.png 4", 1, "import: odd.png is 2 times 160 pixels wide but its 3 lines"},
        {"import good.png 3", 1, "import: slot 3 holds a picture: --replace replaces it"},
        {"import tall.png 3", 1, "import: tall.png has 808 lines, more than the 800"},
        {"import five.png 3", 1,
         "import: five.png has 5 shades, more than the 4 a picture holds: say how with --dither"},
        {"import missing.png 3", 1, "import: cannot open missing.png: No such file or directory"},
        {"import good.png 40", 2, "import: '40' is not a slot (0-39)"},
        {"import good.png x", 2, "import: 'x' is not a slot (0-39)"},
        {"import good.png", 2, "import: FILE.png SLOT"},
        {"import good.png 3 4", 2, "import: FILE.png SLOT"},
        {"import good.png 3 --dither lots", 2, "import: --dither 'lots': none, nearest, ordered"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        auto before = directory_files();
        AlbumRun run = run_album(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(line_count(run.errors), 1) << run.errors;
        EXPECT_EQ(run.errors.rfind(std::string("pixor-album: ") + c.says, 0), 0u) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(directory_files() == before);
    }
    // The same five shades with a --dither go in.
    EXPECT_EQ(run_album("import five.png 3 --dither none --replace").status, 0);
    // An index that cannot be replaced: the store's line too is
    // pixor-album's, and the slot stays as it was.
    ASSERT_EQ(chmod("ALBUM.DAT", 0444), 0);
    std::vector<uint8_t> index = read_file("ALBUM.DAT");
    AlbumRun locked = run_album("import good.png 5");
    EXPECT_EQ(locked.status, 1);
    EXPECT_NE(locked.errors.find("ALBUM.DAT: the file is read-only"), std::string::npos)
        << locked.errors;
    std::istringstream lines(locked.errors);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("pixor-album: ", 0), 0u) << line;
    EXPECT_TRUE(read_file("ALBUM.DAT") == index);
}

// Input without end, or as large as a disk: the signature is looked at
// first, nothing past the bound is read, and one line refuses it. import,
// print and rgb read PNGs alike.
TEST_F(AlbumImportTest, EndlessOrHugeInputIsReadOnlyToTheBound) {
    const std::string too_large = "cannot read big.png: it holds more than 67108864 bytes";
    // A FIFO with a PNG's signature and no end; its writer ends by SIGPIPE
    // once the reader gives up.
    const std::string endless = "(printf '\\211PNG\\r\\n\\032\\n'; exec cat /dev/zero) "
                                ">big.png 2>/dev/null &";
    struct Case {
        const char *input; // "fifo", "sparse" or none
        std::string command, says;
    } cases[] = {
        {"", "import /dev/zero 3", "import: /dev/zero is not a PNG file"},
        {"sparse", "import big.png 3", "import: " + too_large},
        {"fifo", "import big.png 3", "import: " + too_large},
        {"fifo", "rgb big.png 1 2 --out colour.png", "rgb: " + too_large},
        {"fifo", "print big.png --board /dev/null", "print: " + too_large},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        unlink("big.png");
        std::string writer;
        if (c.input == std::string("fifo")) {
            ASSERT_EQ(mkfifo("big.png", 0600), 0);
            writer = endless;
        } else if (c.input == std::string("sparse")) {
            // The signature, then a hole.
            write_file("big.png", std::vector<uint8_t>(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end()));
            ASSERT_EQ(truncate("big.png", 1LL << 30), 0);
        }
        // What the whole input would take is refused by the system, where
        // no sanitizer reserves address space: 1 GiB of it.
        std::string bound = SANITIZED ? "" : "ulimit -v 1048576; ";
        AlbumRun run = run_album(c.command, bound + writer);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "pixor-album: " + c.says + "\n");
    }
    unlink("big.png");
    EXPECT_FALSE(file_exists("ALBUM.DAT"));
    EXPECT_FALSE(file_exists("colour.png"));
}

// More than four shades: none and nearest take each pixel to its nearest
// shade; ordered and diffusion mix the two shades around a level so that
// the mean stays; the printer's four greys stay exact in every mode.
TEST_F(AlbumImportTest, DithersOnlyWhatLiesBetweenTheShades) {
    write_file("ramp.py", bytes_of("from PIL import Image\n"
                                   "image = Image.new('L', (160, 64))\n"
                                   "for y in range(64):\n"
                                   "    for x in range(160):\n"
                                   "        level = 127 if y < 32 else [255, 170, 85, 0][x // 40]\n"
                                   "        image.putpixel((x, y), level if x or y else 100)\n"
                                   "image.save('ramp.png')\n"));
    ASSERT_EQ(run_command(system_python() + " ramp.py"), 0);
    const double wanted = (255 - 127) / 85.0; // between shades 1 and 2
    const char *modes[] = {"none", "nearest", "ordered", "diffusion"};
    int slot = 0;
    for (const char *mode : modes) {
        SCOPED_TRACE(mode);
        AlbumRun run = run_album("import ramp.png " + std::to_string(slot) + " --dither " + mode);
        ASSERT_EQ(run.status, 0) << run.errors;
        std::vector<uint8_t> pixels = exported(slot++);
        ASSERT_EQ(pixels.size(), 160u * 64);
        int wrong = 0;
        for (int y = 32; y < 64; ++y)
            for (int x = 0; x < 160; ++x) wrong += pixels[size_t(y * 160 + x)] != x / 40;
        EXPECT_EQ(wrong, 0);
        int sum = 0, ones = 0, twos = 0;
        for (int i = 1; i < 32 * 160; ++i) {
            sum += pixels[size_t(i)];
            ones += pixels[size_t(i)] == 1;
            twos += pixels[size_t(i)] == 2;
        }
        EXPECT_EQ(ones + twos, 32 * 160 - 1);
        if (std::string(mode) == "none" || std::string(mode) == "nearest") {
            EXPECT_EQ(twos, 32 * 160 - 1);
        } else {
            EXPECT_NEAR(double(sum) / (32 * 160 - 1), wanted, 0.04);
            EXPECT_GT(ones, 32 * 160 / 3);
        }
    }
}

// A kill at each of import's file replacements (just before its rename)
// leaves the slot's old picture or its new one, whole; the next import
// then finishes cleanly.
TEST_F(AlbumImportTest, AKillLeavesTheOldSlotOrTheNewOneWhole) {
    std::vector<uint8_t> old_tiles = numbered_picture(18);
    std::vector<uint8_t> old_pixels = tile_pixels(old_tiles, 144);
    std::vector<uint8_t> new_pixels = tile_pixels(numbered_picture(18), 80);
    for (uint8_t &pixel : new_pixels) pixel = uint8_t(3 - pixel);
    make_png("new", "L", new_pixels, 80);
    std::string preload = std::string("LD_PRELOAD=") + PIXOR_KILL_AT_RENAME + " KILL_AT_RENAME=";
    bool saw_old = false, saw_new = false;
    for (int rename_number = 1; rename_number <= 6; ++rename_number) {
        SCOPED_TRACE(rename_number);
        std::memset(album, 0, sizeof album);
        save_slot(6, old_tiles, 5760);
        AlbumRun killed =
            run_album("import new.png 6 --replace", preload + std::to_string(rename_number));
        std::vector<uint8_t> pixels = exported(6);
        bool is_old = pixels == old_pixels, is_new = pixels == new_pixels;
        EXPECT_TRUE(is_old || is_new);
        EXPECT_EQ(killed.status == 0, is_new && rename_number > 4);
        saw_old |= is_old;
        saw_new |= is_new && killed.status != 0;
        AlbumRun again = run_album("import new.png 6 --replace");
        EXPECT_EQ(again.status, 0) << again.errors;
        EXPECT_EQ(exported(6), new_pixels);
        AlbumRun list = run_album("list");
        EXPECT_EQ(list.output, "slot  bytes  lines  file           picture\n"
                               "   6   3200     80  GBPIC006.DAT   whole\n");
        // What the kill left (a replacement's hidden ".NAME.XXXXXX", the
        // staging file), the next import removed: only the album's lock
        // file stays.
        auto files = directory_files();
        for (const auto &[name, bytes] : files)
            EXPECT_TRUE(name == ".ALBUM.DAT.lock" || name == "ALBUM.DAT" ||
                        name == "GBPIC006.DAT" || name.find(".png") != std::string::npos ||
                        name.find(".py") != std::string::npos ||
                        name.find(".indices") != std::string::npos ||
                        name.find(".pixels") != std::string::npos)
                << name << " left behind";
    }
    EXPECT_TRUE(saw_old);
    EXPECT_TRUE(saw_new);
}

} // namespace
