// SPDX-License-Identifier: GPL-3.0-or-later
// The four exports, read back by readers that know nothing of the writers:
// Pillow and ImageMagick for the images, the C compiler for the source, and
// a GBR reader below that follows the file format's table.
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

#include "app/state.h"
#include "export/export.h"
#include "tests/support/test_support.h"
#include "tests/support/tiles.h"

namespace {

// The corner x0, y0 counts tiles while width and height count pixels. {2, 2, 128, 112} starts at
// pixel (16, 16) and covers 16 by 14 tiles of a picture that is 20 tiles wide.
struct Region {
    int16_t x0, y0, width, height;
};

// Colour index of pixel (x, y) of a region, straight from the tile layout.
int expected_pixel(const Region &region, int x, int y) {
    // Only the corner is scaled: pixel (3, 5) of a region at (2, 2) is pixel (19, 21) of the whole
    // picture.
    return tile_pixel(outdata, region.x0 * 8 + x, region.y0 * 8 + y);
}

// All four colours everywhere, no two rows, tiles or planes alike.
void fill_random_picture(uint32_t seed) {
    uint32_t state = seed;
    for (int i = 0; i < OUTDATA_SIZE; ++i) {
        // A linear congruential step that wraps at 32 bits, so one seed gives the same picture on
        // every run. The top byte is used because the low bits of such a generator repeat after a
        // short cycle.
        state = state * 1664525u + 1013904223u;
        outdata[i] = uint8_t(state >> 24);
    }
}

// Every pixel of colour v.
void fill_one_colour(int v) {
    // A tile line is two bytes, low plane first and high plane second. Colour 2 therefore fills
    // the picture with the pairs 00 FF.
    for (int i = 0; i < OUTDATA_SIZE; i += 2) {
        outdata[i] = (v & 1) ? 0xFF : 0x00;
        outdata[i + 1] = (v & 2) ? 0xFF : 0x00;
    }
}

// Red, green, blue for colours 0 to 3. Some checks below read the table as 12 bytes in a row, and
// the BMP check turns the order round.
const uint8_t PALETTE[4][3] = {
    {0xC0, 0xC0, 0x20}, {0x80, 0xAC, 0x18}, {0x46, 0x94, 0x0C}, {0x00, 0x80, 0x00}};

uint32_t le32(const std::vector<uint8_t> &bytes, size_t at) {
    // The top byte is widened before its shift, because 0x80 or more moved up by 24 would not fit
    // a signed int. Nothing checks the range here: callers make sure that at + 3 lies inside the
    // vector.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t> &bytes, size_t at) {
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// The number is padded to three digits, so slot 7 with ".BMP" gives GBPIC007.BMP. The C export
// test also passes "_data" to get the name of the array.
std::string slot_name(int slot, const char *extension) {
    char name[32];
    std::snprintf(name, sizeof name, "GBPIC%03i%s", slot, extension);
    return name;
}

// Files other than "." and ".." in the current directory.
std::vector<std::string> directory_entries() {
    std::vector<std::string> names;
    DIR *directory = opendir(".");
    // The names come in whatever order the file system gives. The tests that use them expect a
    // single name, so no sorting is needed.
    while (dirent *entry = readdir(directory))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(directory);
    return names;
}

std::string read_text(const std::string &path) {
    std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string joined(const std::vector<std::string> &paths) {
    std::string line;
    // The leading space lets the result be appended straight to a command. Paths are not quoted,
    // so they must hold no spaces or shell characters, which the names from slot_name satisfy.
    for (const std::string &path : paths) line += " " + path;
    return line;
}

// What Pillow makes of each image file: mode, size, the colour index of
// every pixel and the first four palette entries. One interpreter for all.
struct PillowImage {
    std::string mode;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

// The script leaves the pixels and the palette of each image in two files beside it and prints one
// line per image. Those lines come in argument order, which is what ties line i to paths[i].
std::vector<PillowImage> read_with_pillow(const std::vector<std::string> &paths) {
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "for path in sys.argv[1:]:\n"
        "    im = Image.open(path)\n"
        "    im.load()\n"
        "    open(path + '.pixels', 'wb').write(im.tobytes())\n"
        "    open(path + '.palette', 'wb').write(bytes(im.getpalette()[:12]))\n"
        "    print(im.mode, im.size[0], im.size[1])\n";
    write_file("read.py", std::vector<uint8_t>(script.begin(), script.end()));
    std::string output;
    // ASSERT cannot be used in a function that returns a value. After a failure the loop below
    // still runs, and images without a printed line keep a width and height of 0.
    EXPECT_EQ(run_command(system_python() + " read.py" + joined(paths), &output), 0);
    std::istringstream lines(output);
    std::vector<PillowImage> images(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        lines >> images[i].mode >> images[i].width >> images[i].height;
        images[i].pixels = read_file(paths[i] + ".pixels");
        images[i].palette = read_file(paths[i] + ".palette");
    }
    return images;
}

// What ImageMagick makes of each: size, class, the first four colour map
// entries and the red, green, blue of every pixel.
struct MagickImage {
    int width = 0, height = 0;
    std::string image_class;
    std::vector<uint8_t> colour_map;
    std::vector<uint8_t> rgb;
};

// Three runs over the same list gather the result: one line per image for size and class, the
// verbose listing for the colour map, and a conversion to raw bytes for the pixels. All of them
// depend on ImageMagick keeping the order of the paths.
std::vector<MagickImage> read_with_imagemagick(const std::vector<std::string> &paths) {
    std::vector<MagickImage> images(paths.size());
    std::string output;
    EXPECT_EQ(run_command("/usr/bin/identify -format '%w %h %r\\n'" + joined(paths), &output), 0);
    std::istringstream sizes(output);
    for (MagickImage &image : images) {
        std::string colour_space;
        // The colour space is read just to step over it, so that the next image's numbers start
        // with its width.
        sizes >> image.width >> image.height >> image.image_class >> colour_space;
    }

    output.clear();
    EXPECT_EQ(run_command("/usr/bin/identify -verbose" + joined(paths), &output), 0);
    std::istringstream verbose(output);
    std::string line;
    // The first "Image:" line moves this to 0, and each later one to the next path.
    int image = -1;
    // Entry lines count only in an unbroken run after "  Colormap:". The first line that does not
    // match closes the map, which also happens at entry 4, since the pattern takes indices 0 to 3
    // alone.
    bool in_colour_map = false;
    // A line such as "    0: (192,192, 32)" gives 192, 192 and 32 as groups 2 to 4, the first
    // entry of PALETTE. Group 1, the index, is matched but not used.
    std::regex entry(R"(    ([0-3]): \( *(\d+), *(\d+), *(\d+)\).*)");
    while (std::getline(verbose, line)) {
        std::smatch match;
        if (line == "Image:") {
            ++image;
        } else if (line == "  Colormap:") {
            in_colour_map = true;
        } else if (in_colour_map && std::regex_match(line, match, entry)) {
            for (int component = 2; component <= 4; ++component)
                images[size_t(image)].colour_map.push_back(uint8_t(std::stoi(match[component])));
        } else {
            in_colour_map = false;
        }
    }
    // A different number of headings would mean that colour maps were filed under the wrong image.
    EXPECT_EQ(image + 1, int(paths.size()));

    // +adjoin writes one file per image and %d becomes its number from 0, so magick0.rgb belongs
    // to paths[0]. A depth of 8 gives one byte per component, three per pixel.
    EXPECT_EQ(
        run_command("/usr/bin/convert" + joined(paths) + " -depth 8 +adjoin rgb:magick%d.rgb"), 0);
    for (size_t i = 0; i < paths.size(); ++i)
        images[i].rgb = read_file("magick" + std::to_string(i) + ".rgb");
    return images;
}

void expect_image_is_region(const PillowImage &pillow, const MagickImage &magick,
                            const Region &region) {
    size_t count = size_t(region.width) * size_t(region.height);
    const std::vector<uint8_t> palette(&PALETTE[0][0], &PALETTE[0][0] + 12);

    EXPECT_EQ(pillow.mode, "P");
    EXPECT_EQ(pillow.width, region.width);
    EXPECT_EQ(pillow.height, region.height);
    EXPECT_EQ(pillow.palette, palette);
    // This check and the one on magick.rgb have to be fatal, because the loop below indexes both
    // buffers without looking at their sizes.
    ASSERT_EQ(pillow.pixels.size(), count);

    EXPECT_EQ(magick.width, region.width);
    EXPECT_EQ(magick.height, region.height);
    // PseudoClass is ImageMagick's word for an image with a colour map, so a file that came out as
    // true colour fails here.
    EXPECT_EQ(magick.image_class, "PseudoClass");
    EXPECT_EQ(magick.colour_map, palette);
    ASSERT_EQ(magick.rgb.size(), count * 3);

    // Mismatches are counted and not reported one by one: the tallest region has 128000 pixels.
    // Separate counts show which reader disagrees.
    int pillow_wrong = 0, magick_wrong = 0;
    for (int y = 0; y < region.height; ++y)
        for (int x = 0; x < region.width; ++x) {
            int index = expected_pixel(region, x, y);
            // Both readers deliver the top row first, so the bottom-up rows of a BMP need no
            // turning here.
            size_t at = size_t(y) * size_t(region.width) + size_t(x);
            if (pillow.pixels[at] != index) ++pillow_wrong;
            if (std::memcmp(&magick.rgb[at * 3], PALETTE[index], 3) != 0) ++magick_wrong;
        }
    EXPECT_EQ(pillow_wrong, 0);
    EXPECT_EQ(magick_wrong, 0);
}

using ExportTest = ProgramTest;

std::string describe(const Region &region) {
    return std::to_string(region.width) + "x" + std::to_string(region.height) + " at (" +
           std::to_string(region.x0) + "," + std::to_string(region.y0) + ")";
}

// Regions of every region choice, heights that end inside a tile row, and
// the tallest picture, which ends at the last byte of outdata.
const Region IMAGE_REGIONS[] = {
    {0, 0, 160, 144}, {0, 0, 160, 240}, {2, 2, 128, 112}, {2, 6, 128, 112}, {0, 0, 160, 20},
    {0, 0, 160, 1},   {0, 0, 160, 7},   {0, 0, 160, 799}, {0, 0, 160, 800},
};

TEST_F(ExportTest, BmpAndPcxReadBackByPillowAndImageMagick) {
    fill_random_picture(1);
    std::vector<std::string> paths;
    std::vector<Region> regions;
    int slot = 0;
    for (const Region &region : IMAGE_REGIONS) {
        // Each region gets its own slot, so the files of all nine stay side by side and each
        // reader can take the 18 of them in one go.
        export_bmp(int16_t(slot), region.x0, region.y0, region.width, region.height);
        export_pcx(int16_t(slot), region.x0, region.y0, region.width, region.height);
        for (const char *extension : {".BMP", ".PCX"}) {
            paths.push_back(slot_name(slot, extension));
            regions.push_back(region);
        }
        std::vector<uint8_t> bmp = read_file(slot_name(slot, ".BMP"));
        // The pixels start at 1078, after 54 bytes of headers and 256 colour entries of 4 bytes.
        // BMP rows are padded to a multiple of 4, but widths of 160 and 128 need no padding.
        size_t size = 1078u + size_t(region.width) * size_t(region.height);
        EXPECT_EQ(bmp.size(), size) << describe(region);
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(le32(bmp, 2), size);
        EXPECT_EQ(le32(bmp, 22), uint32_t(region.height));
        std::vector<uint8_t> pcx = read_file(slot_name(slot, ".PCX"));
        // A PCX has at least its 128-byte header and the 769 bytes at its end: a marker and 256
        // colours of 3 bytes.
        ASSERT_GE(pcx.size(), 128u + 769u);
        // PCX stores the last column and row and not the size, so a width of 160 reads as 159.
        EXPECT_EQ(le16(pcx, 8), region.width - 1);
        EXPECT_EQ(le16(pcx, 10), region.height - 1);
        ++slot;
    }
    std::vector<PillowImage> pillow = read_with_pillow(paths);
    std::vector<MagickImage> magick = read_with_imagemagick(paths);
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i] + " " + describe(regions[i]));
        expect_image_is_region(pillow[i], magick[i], regions[i]);
    }
}

TEST_F(ExportTest, BmpSizesOfTheFixedRegions) {
    const struct {
        Region region;
        size_t size;
    } cases[] = {{{0, 0, 160, 144}, 24118}, {{0, 0, 160, 240}, 39478}, {{2, 2, 128, 112}, 15414}};
    for (const auto &c : cases) {
        // The picture is not filled first, as the pixels are stored uncompressed and the size does
        // not depend on them: 1078 + 128 x 112 is 15414.
        export_bmp(3, c.region.x0, c.region.y0, c.region.width, c.region.height);
        std::vector<uint8_t> file = read_file("GBPIC003.BMP");
        EXPECT_EQ(file.size(), c.size);
        EXPECT_EQ(le32(file, 2), c.size);
    }
}

TEST_F(ExportTest, BmpHeadersAndColourTable) {
    fill_random_picture(2);
    export_bmp(7, 0, 0, 160, 144);
    std::vector<uint8_t> file = read_file("GBPIC007.BMP");
    ASSERT_EQ(file.size(), 24118u);
    // Numbers are stored low byte first. 36 5E is the file size 0x5E36, or 24118, and 36 04 is the
    // pixel offset 0x0436, or 1078. The height of 144 is positive, which in a BMP means that the
    // bottom row comes first.
    const uint8_t head[54] = {'B', 'M', 0x36, 0x5E, 0,   0, 0, 0, 0,   0, 0x36, 0x04, 0, 0,
                              40,  0,   0,    0,    160, 0, 0, 0, 144, 0, 0,    0,    1, 0,
                              8,   0,   0,    0,    0,   0, 0, 0, 0,   0, 0,    0,    0, 0,
                              0,   0,   0,    0,    4,   0, 0, 0, 4,   0, 0,    0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 54),
              std::vector<uint8_t>(head, head + 54));
    for (int entry = 0; entry < 256; ++entry) {
        uint8_t expected[4] = {0, 0, 0, 0};
        if (entry < 4) {
            // BMP entries run blue, green, red, zero, so colour 0 is stored as 20 C0 C0 00. The
            // header counts 4 colours, yet the table is expected to hold all 256 entries, the rest
            // zero.
            expected[0] = PALETTE[entry][2];
            expected[1] = PALETTE[entry][1];
            expected[2] = PALETTE[entry][0];
        }
        EXPECT_EQ(std::memcmp(&file[54 + entry * 4], expected, 4), 0) << "entry " << entry;
    }
}

// The first pixel byte is the region's bottom-left pixel: only the marked
// bits are set, low plane bit 7 for pixel 0 and high plane bit 6 for pixel 1.
TEST_F(ExportTest, BmpFirstPixelComesFromTheBottomLeft) {
    const struct {
        Region region;
        int low_offset;
    } cases[] = {
        {{0, 0, 160, 144}, 5454},
        {{2, 2, 128, 112}, 4846},
        {{0, 0, 160, 20}, 2 * 320 + 3 * 2},
    };
    for (const auto &c : cases) {
        std::memset(outdata, 0, OUTDATA_SIZE);
        outdata[c.low_offset] = 0x80;
        outdata[c.low_offset + 1] = 0x40;
        export_bmp(1, c.region.x0, c.region.y0, c.region.width, c.region.height);
        std::vector<uint8_t> file = read_file("GBPIC001.BMP");
        ASSERT_EQ(file.size(), 1078u + size_t(c.region.width * c.region.height));
        EXPECT_EQ(file[1078], 1) << c.low_offset;
        EXPECT_EQ(file[1079], 2) << c.low_offset;
        size_t marked = 0;
        // A total of two proves that the two bytes checked above are the only ones set, so no
        // other part of the picture leaked into the region.
        for (size_t i = 1078; i < file.size(); ++i) marked += file[i] != 0;
        EXPECT_EQ(marked, 2u) << c.low_offset;
    }
}

TEST_F(ExportTest, PcxHeaderAndPalette) {
    fill_random_picture(3);
    export_pcx(7, 0, 0, 160, 144);
    std::vector<uint8_t> file = read_file("GBPIC007.PCX");
    ASSERT_GT(file.size(), 128u + 769u);
    std::vector<uint8_t> header(128, 0);
    // Version 5, run-length encoding, 8 bits per pixel, then the corners (0, 0) and (159, 143).
    // The last four bytes are the resolution, 0x0140 or 320 by 200.
    const uint8_t start[16] = {10, 5, 1, 8, 0, 0, 0, 0, 159, 0, 143, 0, 0x40, 0x01, 200, 0};
    std::memcpy(header.data(), start, sizeof start);
    // One colour plane, and below it 160 bytes per line. Byte 68 marks the palette as colour; the
    // rest of the header has to stay zero.
    header[65] = 1;
    header[66] = 160;
    header[68] = 1;
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 128), header);

    std::vector<uint8_t> tail(769, 0);
    // 0x0C announces the 768 palette bytes that follow. Four colours take 12 of them and the
    // others are zero.
    tail[0] = 0x0C;
    std::memcpy(&tail[1], PALETTE, 12);
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 769, file.end()), tail);
}

// One colour throughout, and a colour change at every pixel; each line is
// encoded on its own, so runs stop at the end of every line.
TEST_F(ExportTest, PcxRunsOfOneColourAndOfAlternatingPixels) {
    for (int v = 0; v < 4; ++v) {
        fill_one_colour(v);
        // A count byte is 0xC0 plus the run length, which can be 63 at most. A line of 160 is 63 +
        // 63 + 34, giving FF FF E2, and one of 128 is 63 + 63 + 2, giving FF FF C2.
        const struct {
            Region region;
            std::vector<uint8_t> line;
        } cases[] = {
            {{0, 0, 160, 16}, {0xFF, uint8_t(v), 0xFF, uint8_t(v), 0xE2, uint8_t(v)}},
            {{2, 2, 128, 12}, {0xFF, uint8_t(v), 0xFF, uint8_t(v), 0xC2, uint8_t(v)}},
        };
        for (const auto &c : cases) {
            export_pcx(2, c.region.x0, c.region.y0, c.region.width, c.region.height);
            std::vector<uint8_t> file = read_file("GBPIC002.PCX");
            std::vector<uint8_t> data(file.begin() + 128, file.end() - 769);
            std::vector<uint8_t> expected;
            for (int y = 0; y < c.region.height; ++y)
                expected.insert(expected.end(), c.line.begin(), c.line.end());
            EXPECT_EQ(data, expected) << "colour " << v << " width " << c.region.width;
        }
        export_bmp(2, 0, 0, 160, 144);
        std::vector<uint8_t> bmp = read_file("GBPIC002.BMP");
        EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 1078, bmp.end()),
                  std::vector<uint8_t>(160 * 144, uint8_t(v)));
    }

    for (int i = 0; i < OUTDATA_SIZE; i += 2) {
        // With 0xAA in the low plane and 0x55 in the high one, even pixels have colour 1 and odd
        // ones colour 2.
        outdata[i] = 0xAA;
        outdata[i + 1] = 0x55;
    }
    export_pcx(2, 0, 0, 160, 3);
    std::vector<uint8_t> file = read_file("GBPIC002.PCX");
    std::vector<uint8_t> expected;
    for (int pixel = 0; pixel < 160 * 3; ++pixel) {
        // A run of one still gets its count byte, 0xC1, so this picture takes two bytes per pixel.
        // The line width is even, so the parity of the running pixel number holds for each line.
        expected.push_back(0xC1);
        expected.push_back(pixel % 2 == 0 ? 1 : 2);
    }
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end() - 769), expected);
}

// A GBR file read by its table: signature, then objects of type, number,
// length and data.
struct GbrFile {
    // Set at the very end of read_gbr. Any early return leaves it false with the other fields
    // partly filled, so tests check it before they look at the rest.
    bool valid = false;
    std::string producer_name, producer_version, producer_info, tile_set_name;
    int tile_width = 0, tile_height = 0, tile_count = 0;
    uint32_t producer_length = 0, tile_object_length = 0;
    uint8_t colour_set[4] = {};
    std::vector<uint8_t> pixels;
};

std::string text_field(const std::vector<uint8_t> &bytes, size_t at, size_t width) {
    std::string text(bytes.begin() + long(at), bytes.begin() + long(at + width));
    // From the first zero to the end of the field nothing but zeros may follow: "PIXOR" in 30
    // bytes leaves 25 of them. Text that fills the whole field has no zero, passes, and is
    // returned at full width.
    EXPECT_EQ(text.find_first_not_of('\0', text.find('\0')), std::string::npos)
        << "text field not padded with zeros: " << text;
    return text.substr(0, text.find('\0'));
}

GbrFile read_gbr(const std::string &path) {
    GbrFile gbr;
    std::vector<uint8_t> bytes = read_file(path);
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "GBO0", 4) != 0) return gbr;
    size_t at = 4;
    int objects = 0;
    // An object has an 8-byte header: type and number in two bytes each, then the length of its
    // data in four. Fewer than 8 bytes left end the loop, and the final test of at then rejects
    // such a remainder.
    while (at + 8 <= bytes.size()) {
        uint16_t type = le16(bytes, at);
        uint16_t number = le16(bytes, at + 2);
        uint32_t length = le32(bytes, at + 4);
        size_t data = at + 8;
        // Objects have to be numbered 0, 1 and so on in file order, and their data must end inside
        // the file.
        if (data + length > bytes.size() || number != objects) return gbr;
        if (type == 1) {
            gbr.producer_length = length;
            gbr.producer_name = text_field(bytes, data, 30);
            gbr.producer_version = text_field(bytes, data + 30, 10);
            gbr.producer_info = text_field(bytes, data + 40, 80);
        } else if (type == 2) {
            gbr.tile_object_length = length;
            gbr.tile_set_name = text_field(bytes, data, 30);
            gbr.tile_width = le16(bytes, data + 30);
            gbr.tile_height = le16(bytes, data + 32);
            gbr.tile_count = le16(bytes, data + 34);
            std::memcpy(gbr.colour_set, &bytes[data + 36], 4);
            // The 40 bytes before the pixels are the name (30), width, height and count (2 each)
            // and the colour set (4). What remains is one byte per pixel.
            gbr.pixels.assign(bytes.begin() + long(data + 40), bytes.begin() + long(data + length));
        } else {
            return gbr;
        }
        at = data + length;
        ++objects;
    }
    // Valid means that the objects fill the file to its last byte and that there are exactly two.
    gbr.valid = at == bytes.size() && objects == 2;
    return gbr;
}

// A height that ends inside a tile row gets that tile row whole, its lines
// below the region in colour 0.
TEST_F(ExportTest, GbrReadBackTileByTile) {
    fill_random_picture(4);
    // The fixed part of a file is 180 bytes: 4 of signature, 8 + 120 for the producer and 8 + 40
    // before the pixels. Each tile adds 64, so 360 tiles give 23220. Twenty lines reach into a
    // third tile row and count 60 tiles.
    const struct {
        Region region;
        int tiles;
        size_t file_size;
    } cases[] = {
        {{0, 0, 160, 144}, 360, 23220},
        {{0, 0, 160, 240}, 600, 38580},
        {{2, 2, 128, 112}, 224, 14516},
        {{2, 6, 128, 112}, 224, 14516},
        {{0, 0, 160, 20}, 60, 180 + 60 * 64},
        {{0, 0, 160, 1}, 20, 180 + 20 * 64},
        {{0, 0, 160, 7}, 20, 180 + 20 * 64},
        {{0, 0, 160, 799}, 2000, 180 + 2000 * 64},
        {{0, 0, 160, 800}, 2000, 180 + 2000 * 64},
    };
    for (const auto &c : cases) {
        const Region &region = c.region;
        SCOPED_TRACE(describe(region));
        export_gbr(5, region.x0, region.y0, region.width, region.height);
        EXPECT_EQ(read_file("GBPIC005.GBR").size(), c.file_size);

        GbrFile gbr = read_gbr("GBPIC005.GBR");
        ASSERT_TRUE(gbr.valid);
        EXPECT_EQ(gbr.producer_length, 120u);
        EXPECT_EQ(gbr.producer_name, "PIXOR");
        EXPECT_EQ(gbr.producer_version, "1.3");
        EXPECT_EQ(gbr.producer_info, "Gameboy printer emulator.");
        EXPECT_EQ(gbr.tile_set_name, "Photo Data");
        EXPECT_EQ(gbr.tile_width, 8);
        EXPECT_EQ(gbr.tile_height, 8);
        EXPECT_EQ(gbr.tile_count, c.tiles);
        EXPECT_EQ(gbr.tile_object_length, 40u + uint32_t(c.tiles) * 64);
        EXPECT_EQ(std::vector<uint8_t>(gbr.colour_set, gbr.colour_set + 4),
                  (std::vector<uint8_t>{0, 1, 2, 3}));
        ASSERT_EQ(gbr.pixels.size(), size_t(c.tiles) * 64);
        int columns = region.width / 8;
        int wrong = 0;
        for (int tile = 0; tile < c.tiles; ++tile)
            for (int line = 0; line < 8; ++line)
                for (int p = 0; p < 8; ++p) {
                    // Tiles run left to right, then down. In a region 20 tiles wide, tile 23 is
                    // column 3 of row 1, so its first pixel is (24, 8).
                    int x = tile % columns * 8 + p, y = tile / columns * 8 + line;
                    int expected = y < region.height ? expected_pixel(region, x, y) : 0;
                    wrong += gbr.pixels[size_t(tile * 64 + line * 8 + p)] != expected;
                }
        EXPECT_EQ(wrong, 0);
    }
}

// The tiles of the inner region come from offsets 672 (its first tile) and
// 992 (the first of its second tile row); each tile here is one colour.
TEST_F(ExportTest, GbrInnerRegionTileOffsets) {
    std::memset(outdata, 0, OUTDATA_SIZE);
    for (int line = 0; line < 8; ++line) {
        outdata[672 + line * 2] = 0xFF;     // colour 1
        outdata[992 + line * 2 + 1] = 0xFF; // colour 2
    }
    export_gbr(0, 2, 2, 128, 112);
    GbrFile gbr = read_gbr("GBPIC000.GBR");
    ASSERT_TRUE(gbr.valid);
    ASSERT_EQ(gbr.tile_count, 224);
    for (int tile = 0; tile < 224; ++tile) {
        // The region is 16 tiles wide, so its second row starts at tile 16. That tile's offset is
        // 3 x 320 + 2 x 16 = 992.
        int colour = tile == 0 ? 1 : tile == 16 ? 2 : 0;
        EXPECT_EQ(gbr.pixels[size_t(tile) * 64], colour) << "tile " << tile;
        // Byte 63 is the last pixel of the tile; with byte 0 it covers the first and last of its
        // eight lines.
        EXPECT_EQ(gbr.pixels[size_t(tile) * 64 + 63], colour) << "tile " << tile;
    }
}

// The array of a C export: tile row j of the region is the 2 x width bytes
// of outdata from (y0 + j) x 320 + x0 x 16; a half-filled tile row is left out.
std::vector<uint8_t> expected_c_values(const Region &region) {
    std::vector<uint8_t> values;
    // The division drops an unfinished tile row: 20 lines give 2 rows, or 640 bytes, and 5 lines
    // give none.
    for (int row = 0; row < region.height / 8; ++row) {
        const uint8_t *run = outdata + (region.y0 + row) * 320 + region.x0 * 16;
        values.insert(values.end(), run, run + 2 * region.width);
    }
    return values;
}

// The file's text, piece by piece; the values eight to a line.
std::string expected_c_text(int slot, const std::string &tiles_line,
                            const std::vector<uint8_t> &values) {
    char array[48];
    std::snprintf(array, sizeof array, "unsigned char GBPIC%03i_data[] =\n{\n  ", slot);
    std::string text = "/*\n\n" + slot_name(slot, ".C") +
                       "\n\nTile photo source file.\n\n Info:\n  Tile size : 8x8\n"
                       "  Format    : Gameboy 4 color.\n  Tiles     : " +
                       tiles_line + "\n\nThis file was generated by PIXOR\n\n*/\n\n" + array;
    // The test for the last value comes first, so a full final line gets the closing brace and no
    // comma. Without values the text stops right after the opening brace, which lets the caller
    // use it as the expected beginning of a file.
    for (size_t i = 0; i < values.size(); ++i) {
        char value[8];
        std::snprintf(value, sizeof value, "0x%02X", values[i]);
        text += value;
        text += i + 1 == values.size() ? "\n};" : (i + 1) % 8 == 0 ? ",\n  " : ",";
    }
    return text;
}

// Fewer than 8 lines hold no whole tile: the array, which cannot be empty,
// holds one placeholder byte, so the file compiles and counts no tile.
TEST_F(ExportTest, CSourceCompilesAndHoldsTheRegionsTiles) {
    fill_random_picture(5);
    // These three values make the number format visible: leading zeros kept and letters in upper
    // case, as the check after the loop expects.
    outdata[0] = 0x00;
    outdata[1] = 0xAB;
    outdata[2] = 0x0A;
    const struct {
        int slot;
        Region region;
        std::string tiles_line;
        int value_lines;
    } cases[] = {
        {7, {0, 0, 160, 144}, "160x144 (20x18) 360", 720},
        {8, {0, 0, 160, 240}, "160x240 (20x30) 600", 1200},
        {12, {2, 2, 128, 112}, "128x112 (16x14) 224", 448},
        {13, {2, 6, 128, 112}, "128x112 (16x14) 224", 448},
        {20, {0, 0, 160, 20}, "160x20 (20x2) 40", 80},
        {21, {0, 0, 160, 800}, "160x800 (20x100) 2000", 4000},
        {22, {0, 0, 160, 5}, "160x5 (20x0) 0", 0},
        {23, {0, 0, 160, 0}, "160x0 (20x0) 0", 0},
    };
    // Collected over all cases so that the files are compiled together. dump.c includes them all
    // in one unit, which works because different slots give different array names.
    std::string sources, includes, prints;
    for (const auto &c : cases) {
        SCOPED_TRACE(describe(c.region));
        export_c(int16_t(c.slot), c.region.x0, c.region.y0, c.region.width, c.region.height);
        std::string name = slot_name(c.slot, ".C");
        std::string text = read_text(name);
        std::vector<uint8_t> values = expected_c_values(c.region);
        ASSERT_EQ(values.size(), size_t(c.value_lines) * 8);
        if (values.empty()) {
            // The placeholder's own text is not compared here, only what surrounds it. Its value
            // and count are checked through the compiled program at the end of the test.
            std::string head = expected_c_text(c.slot, c.tiles_line, {});
            EXPECT_EQ(text.substr(0, head.size()), head);
            ASSERT_GE(text.size(), 3u);
            EXPECT_EQ(text.substr(text.size() - 3), "\n};");
        } else {
            EXPECT_EQ(text, expected_c_text(c.slot, c.tiles_line, values));
        }
        sources += " " + name;
        includes += "#include \"" + name + "\"\n";
        std::string array = slot_name(c.slot, "_data");
        prints += "  print(" + array + ", sizeof " + array + ");\n";
    }
    std::string full = read_text("GBPIC007.C");
    // The 4 skips the brace, the newline and two spaces; 15 characters are three values with their
    // commas.
    EXPECT_EQ(full.substr(full.find("{\n  ") + 4, 15), "0x00,0xAB,0x0A,");

    // As the compiler takes a ".C" file, then as C.
    std::string output;
    // Going by the suffix, compilers such as GCC take ".C" as C++, so the next run has to force C
    // with -x c. -Werror turns any warning in a generated file into a failure.
    EXPECT_EQ(run_command("cc -Wall -Wextra -Werror -c" + sources + " 2>&1", &output), 0) << output;
    output.clear();
    EXPECT_EQ(run_command("cc -x c -std=c99 -pedantic-errors -Wall -Wextra -Werror -c" + sources +
                              " 2>&1",
                          &output),
              0)
        << output;

    // A main that prints each array's size and values.
    std::string main = "#include <stdio.h>\n" + includes +
                       "static void print(const unsigned char *a, size_t n) {\n"
                       "  printf(\"%zu\", n);\n"
                       "  for (size_t i = 0; i < n; ++i) printf(\" %u\", a[i]);\n"
                       "  printf(\"\\n\");\n}\n"
                       "int main(void) {\n" +
                       prints + "  return 0;\n}\n";
    write_file("dump.c", std::vector<uint8_t>(main.begin(), main.end()));
    output.clear();
    ASSERT_EQ(run_command("cc -x c -Wall -Wextra -Werror dump.c -o dump 2>&1 && ./dump", &output),
              0)
        << output;
    std::istringstream lines(output);
    for (const auto &c : cases) {
        SCOPED_TRACE(describe(c.region));
        size_t size = 0;
        // Each printed line starts with the array's size, which says how many values to read
        // before the next array begins.
        lines >> size;
        std::vector<uint8_t> array(size);
        for (uint8_t &value : array) {
            // Read through an unsigned, because extracting into a uint8_t would take one character
            // instead of a number.
            unsigned read = 0;
            lines >> read;
            value = uint8_t(read);
        }
        std::vector<uint8_t> values = expected_c_values(c.region);
        if (values.empty()) {
            EXPECT_EQ(array, std::vector<uint8_t>{0});
            // Code that counts tiles as size / 16 gets 0 from the single placeholder byte.
            EXPECT_EQ(size / 16, 0u);
        } else {
            EXPECT_EQ(array, values);
        }
    }
}

// The exporters share one signature (slot, x0, y0, width, height), so one loop can put each format
// through the same checks.
const struct {
    void (*writer)(int16_t, int16_t, int16_t, int16_t, int16_t);
    const char *extension;
} WRITERS[] = {{export_bmp, ".BMP"}, {export_pcx, ".PCX"}, {export_gbr, ".GBR"}, {export_c, ".C"}};

// A region with nothing the format can carry, or one that does not lie
// inside outdata, writes no file: the earlier export of the slot stays, and
// the console's error stream says why.
TEST_F(ExportTest, RegionsWithoutAFileKeepTheEarlierFile) {
    fill_random_picture(9);
    struct Case {
        void (*writer)(int16_t, int16_t, int16_t, int16_t, int16_t);
        const char *extension;
        Region region;
    };
    // export_c is absent because a region without lines still gives it a file, the one with the
    // placeholder byte.
    std::vector<Case> cases = {
        {export_bmp, ".BMP", {0, 0, 160, 0}},
        {export_pcx, ".PCX", {0, 0, 160, 0}},
        {export_gbr, ".GBR", {0, 0, 160, 0}},
    };
    const Region outside[] = {
        {1, 0, 160, 144},  {-1, 0, 128, 8},  {0, -1, 160, 8}, {0, 0, 100, 8},
        {0, 90, 160, 144}, {0, 0, 160, 801}, {0, 0, 160, -8},
    };
    for (const auto &w : WRITERS)
        for (const Region &region : outside) cases.push_back({w.writer, w.extension, region});

    const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
    for (const Case &c : cases) {
        std::string name = slot_name(4, c.extension);
        SCOPED_TRACE(name + " " + describe(c.region));
        write_file(name, earlier);
        testing::internal::CaptureStderr();
        c.writer(4, c.region.x0, c.region.y0, c.region.width, c.region.height);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_file(name), earlier);
        EXPECT_NE(errors.find(name + " not written"), std::string::npos) << errors;
        // The earlier file has to be the only entry, so an export that is refused must not leave a
        // temporary file either.
        EXPECT_EQ(directory_entries(), std::vector<std::string>{name});
        std::remove(name.c_str());
    }
}

TEST_F(ExportTest, ExportingAgainReplacesTheFile) {
    for (const auto &w : WRITERS) {
        std::string name = slot_name(9, w.extension);
        fill_one_colour(1);
        w.writer(9, 0, 0, 160, 144);
        std::vector<uint8_t> first = read_file(name);
        fill_one_colour(2);
        w.writer(9, 0, 0, 160, 144);
        std::vector<uint8_t> second = read_file(name);
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_NE(first, second) << name;
        // Writing the same picture again must give identical bytes, which shows that a file is
        // replaced and not added to.
        w.writer(9, 0, 0, 160, 144);
        EXPECT_EQ(read_file(name), second) << name;
        EXPECT_EQ(directory_entries(), std::vector<std::string>{name});
        std::remove(name.c_str());
    }
}

// A write that fails part way (the file size limit) and a rename that fails
// (the name is taken by a directory) both leave what was there before, and
// no temporary file.
TEST_F(ExportTest, FailedExportKeepsTheEarlierFile) {
    fill_random_picture(8);
    for (const auto &w : WRITERS) {
        std::string name = slot_name(6, w.extension);
        const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
        write_file(name, earlier);

        rlimit previous;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        // 1024 bytes are less than any of the four exports of this picture, so the write breaks
        // off part way. Only the soft limit is lowered, which lets the process raise it again
        // afterwards.
        small.rlim_cur = 1024;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the exporter can report.
        auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        testing::internal::CaptureStderr();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        w.writer(6, 0, 0, 160, 144);
        // The limit holds for the whole process, so it is lifted before the test writes files of
        // its own again.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
        std::signal(SIGXFSZ, previous_handler);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("cannot write " + name), std::string::npos) << errors;
        EXPECT_EQ(read_file(name), earlier) << name;
        EXPECT_EQ(directory_entries(), std::vector<std::string>{name});
        std::remove(name.c_str());

        ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        // A file cannot be renamed over a directory. The file inside shows afterwards that the
        // directory was not emptied or replaced.
        write_file(name + "/inside", earlier);
        testing::internal::CaptureStderr();
        w.writer(6, 0, 0, 160, 144);
        errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("cannot write " + name), std::string::npos) << errors;
        EXPECT_EQ(read_file(name + "/inside"), earlier) << name;
        EXPECT_EQ(directory_entries(), std::vector<std::string>{name});
        // std::remove does not delete a directory that still has a file in it.
        run_command("rm -rf " + name);
    }
}

} // namespace
