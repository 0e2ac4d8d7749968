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
#include "tests/test_support.h"

namespace {

struct Region {
    int16_t x0, y0, width, height;
};

// Colour index of pixel (x, y) of a region, straight from the tile layout:
// low-plane byte at (y0 + y/8)*320 + (x0 + x/8)*16 + (y%8)*2, high plane after
// it, bit 7 - x%8, index = low + 2 * high.
int expected_pixel(const Region &region, int x, int y) {
    int offset = (region.y0 + y / 8) * 320 + (region.x0 + x / 8) * 16 + (y % 8) * 2;
    int bit = 7 - x % 8;
    return ((outdata[offset] >> bit) & 1) + 2 * ((outdata[offset + 1] >> bit) & 1);
}

// All four colours everywhere, no two rows, tiles or planes alike.
void fill_random_picture(uint32_t seed) {
    uint32_t state = seed;
    for (int i = 0; i < OUTDATA_SIZE; ++i) {
        state = state * 1664525u + 1013904223u;
        outdata[i] = uint8_t(state >> 24);
    }
}

// Every pixel of colour v.
void fill_one_colour(int v) {
    for (int i = 0; i < OUTDATA_SIZE; i += 2) {
        outdata[i] = (v & 1) ? 0xFF : 0x00;
        outdata[i + 1] = (v & 2) ? 0xFF : 0x00;
    }
}

const uint8_t PALETTE[4][3] = {
    {0xC0, 0xC0, 0x20}, {0x80, 0xAC, 0x18}, {0x46, 0x94, 0x0C}, {0x00, 0x80, 0x00}};

uint32_t le32(const std::vector<uint8_t> &bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t> &bytes, size_t at) {
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

std::string slot_name(int slot, const char *extension) {
    char name[32];
    std::snprintf(name, sizeof name, "GBPIC%03i%s", slot, extension);
    return name;
}

// Files other than "." and ".." in the current directory.
std::vector<std::string> directory_entries() {
    std::vector<std::string> names;
    DIR *directory = opendir(".");
    while (dirent *entry = readdir(directory))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(directory);
    return names;
}

// What Pillow makes of an image file: mode, size, the colour index of every
// pixel and the first four palette entries.
struct PillowImage {
    std::string mode;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

PillowImage read_with_pillow(const std::string &path) {
    write_file("read.py", [] {
        std::string script =
            "import sys\n"
            "from PIL import Image\n"
            "im = Image.open(sys.argv[1])\n"
            "im.load()\n"
            "open(sys.argv[1] + '.pixels', 'wb').write(im.tobytes())\n"
            "open(sys.argv[1] + '.palette', 'wb').write(bytes(im.getpalette()[:12]))\n"
            "print(im.mode, im.size[0], im.size[1])\n";
        return std::vector<uint8_t>(script.begin(), script.end());
    }());
    PillowImage image;
    std::string output;
    EXPECT_EQ(run_command(system_python() + " read.py " + path, &output), 0) << path;
    std::istringstream(output) >> image.mode >> image.width >> image.height;
    image.pixels = read_file(path + ".pixels");
    image.palette = read_file(path + ".palette");
    return image;
}

// What ImageMagick makes of it: size and the red, green, blue of every pixel.
std::vector<uint8_t> read_with_imagemagick(const std::string &path, int *width, int *height) {
    std::string output;
    EXPECT_EQ(run_command("/usr/bin/identify -format '%w %h' " + path, &output), 0) << path;
    std::istringstream(output) >> *width >> *height;
    EXPECT_EQ(run_command("/usr/bin/convert " + path + " -depth 8 rgb:" + path + ".rgb"), 0);
    return read_file(path + ".rgb");
}

void expect_image_readers_see_region(const std::string &path, const Region &region) {
    SCOPED_TRACE(path + " " + std::to_string(region.width) + "x" + std::to_string(region.height) +
                 " at (" + std::to_string(region.x0) + "," + std::to_string(region.y0) + ")");
    size_t count = size_t(region.width) * size_t(region.height);

    PillowImage image = read_with_pillow(path);
    EXPECT_EQ(image.mode, "P");
    EXPECT_EQ(image.width, region.width);
    EXPECT_EQ(image.height, region.height);
    EXPECT_EQ(image.palette, std::vector<uint8_t>(&PALETTE[0][0], &PALETTE[0][0] + 12));
    ASSERT_EQ(image.pixels.size(), count);

    int width = 0, height = 0;
    std::vector<uint8_t> rgb = read_with_imagemagick(path, &width, &height);
    EXPECT_EQ(width, region.width);
    EXPECT_EQ(height, region.height);
    ASSERT_EQ(rgb.size(), count * 3);

    int pillow_wrong = 0, magick_wrong = 0;
    for (int y = 0; y < region.height; ++y)
        for (int x = 0; x < region.width; ++x) {
            int index = expected_pixel(region, x, y);
            size_t at = size_t(y) * size_t(region.width) + size_t(x);
            if (image.pixels[at] != index) ++pillow_wrong;
            if (std::memcmp(&rgb[at * 3], PALETTE[index], 3) != 0) ++magick_wrong;
        }
    EXPECT_EQ(pillow_wrong, 0);
    EXPECT_EQ(magick_wrong, 0);
}

using ExportTest = ProgramTest;

// Regions of every region choice, and heights that end inside a tile row.
const Region IMAGE_REGIONS[] = {
    {0, 0, 160, 144}, {0, 0, 160, 240}, {2, 2, 128, 112}, {2, 6, 128, 112},
    {0, 0, 160, 20},  {0, 0, 160, 1},   {0, 0, 160, 7},   {0, 0, 160, 799},
};

TEST_F(ExportTest, BmpAndPcxReadBackByPillowAndImageMagick) {
    fill_random_picture(1);
    int slot = 0;
    for (const Region &region : IMAGE_REGIONS) {
        export_bmp(int16_t(slot), region.x0, region.y0, region.width, region.height);
        export_pcx(int16_t(slot), region.x0, region.y0, region.width, region.height);
        std::string bmp = slot_name(slot, ".BMP");
        EXPECT_EQ(read_file(bmp).size(), 1078u + size_t(region.width) * size_t(region.height));
        expect_image_readers_see_region(bmp, region);
        expect_image_readers_see_region(slot_name(slot, ".PCX"), region);
        ++slot;
    }
}

TEST_F(ExportTest, BmpSizesOfTheFixedRegions) {
    const struct {
        Region region;
        size_t size;
    } cases[] = {{{0, 0, 160, 144}, 24118}, {{0, 0, 160, 240}, 39478}, {{2, 2, 128, 112}, 15414}};
    for (const auto &c : cases) {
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
    const uint8_t head[54] = {'B', 'M', 0x36, 0x5E, 0,   0, 0, 0, 0,   0, 0x36, 0x04, 0, 0,
                              40,  0,   0,    0,    160, 0, 0, 0, 144, 0, 0,    0,    1, 0,
                              8,   0,   0,    0,    0,   0, 0, 0, 0,   0, 0,    0,    0, 0,
                              0,   0,   0,    0,    4,   0, 0, 0, 4,   0, 0,    0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 54),
              std::vector<uint8_t>(head, head + 54));
    for (int entry = 0; entry < 256; ++entry) {
        uint8_t expected[4] = {0, 0, 0, 0};
        if (entry < 4) {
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
    const uint8_t start[16] = {10, 5, 1, 8, 0, 0, 0, 0, 159, 0, 143, 0, 0x40, 0x01, 200, 0};
    std::memcpy(header.data(), start, sizeof start);
    header[65] = 1;
    header[66] = 160;
    header[68] = 1;
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 128), header);

    std::vector<uint8_t> tail(769, 0);
    tail[0] = 0x0C;
    std::memcpy(&tail[1], PALETTE, 12);
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 769, file.end()), tail);
}

// One colour throughout, and a colour change at every pixel; each line is
// encoded on its own, so runs stop at the end of every line.
TEST_F(ExportTest, PcxRunsOfOneColourAndOfAlternatingPixels) {
    for (int v = 0; v < 4; ++v) {
        fill_one_colour(v);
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
        outdata[i] = 0xAA;
        outdata[i + 1] = 0x55;
    }
    export_pcx(2, 0, 0, 160, 3);
    std::vector<uint8_t> file = read_file("GBPIC002.PCX");
    std::vector<uint8_t> expected;
    for (int pixel = 0; pixel < 160 * 3; ++pixel) {
        expected.push_back(0xC1);
        expected.push_back(pixel % 2 == 0 ? 1 : 2);
    }
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end() - 769), expected);
}

// A GBR file read by its table: signature, then objects of type, number,
// length and data.
struct GbrFile {
    bool valid = false;
    std::string producer_name, producer_version, producer_info, tile_set_name;
    int tile_width = 0, tile_height = 0, tile_count = 0;
    uint32_t producer_length = 0, tile_object_length = 0;
    uint8_t colour_set[4] = {};
    std::vector<uint8_t> pixels;
};

std::string text_field(const std::vector<uint8_t> &bytes, size_t at, size_t width) {
    std::string text(bytes.begin() + long(at), bytes.begin() + long(at + width));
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
    while (at + 8 <= bytes.size()) {
        uint16_t type = le16(bytes, at);
        uint16_t number = le16(bytes, at + 2);
        uint32_t length = le32(bytes, at + 4);
        size_t data = at + 8;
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
            gbr.pixels.assign(bytes.begin() + long(data + 40), bytes.begin() + long(data + length));
        } else {
            return gbr;
        }
        at = data + length;
        ++objects;
    }
    gbr.valid = at == bytes.size() && objects == 2;
    return gbr;
}

TEST_F(ExportTest, GbrReadBackTileByTile) {
    fill_random_picture(4);
    const struct {
        Region region;
        size_t file_size; // 0: 180 + 64 per whole tile
    } cases[] = {
        {{0, 0, 160, 144}, 23220}, {{0, 0, 160, 240}, 38580}, {{2, 2, 128, 112}, 14516},
        {{2, 6, 128, 112}, 14516}, {{0, 0, 160, 20}, 0},      {{0, 0, 160, 799}, 0},
    };
    for (const auto &c : cases) {
        const Region &region = c.region;
        SCOPED_TRACE(std::to_string(region.width) + "x" + std::to_string(region.height) + " at (" +
                     std::to_string(region.x0) + "," + std::to_string(region.y0) + ")");
        export_gbr(5, region.x0, region.y0, region.width, region.height);
        int columns = region.width / 8, rows = region.height / 8;
        size_t size = c.file_size != 0 ? c.file_size : 180u + size_t(columns * rows) * 64;
        EXPECT_EQ(read_file("GBPIC005.GBR").size(), size);

        GbrFile gbr = read_gbr("GBPIC005.GBR");
        ASSERT_TRUE(gbr.valid);
        EXPECT_EQ(gbr.producer_length, 120u);
        EXPECT_EQ(gbr.producer_name, "PIXOR");
        EXPECT_EQ(gbr.producer_version, "1.3");
        EXPECT_EQ(gbr.producer_info, "Gameboy printer emulator.");
        EXPECT_EQ(gbr.tile_set_name, "Photo Data");
        EXPECT_EQ(gbr.tile_width, 8);
        EXPECT_EQ(gbr.tile_height, 8);
        EXPECT_EQ(gbr.tile_count, columns * rows);
        EXPECT_EQ(gbr.tile_object_length, 40u + uint32_t(columns * rows) * 64);
        EXPECT_EQ(std::vector<uint8_t>(gbr.colour_set, gbr.colour_set + 4),
                  (std::vector<uint8_t>{0, 1, 2, 3}));
        ASSERT_EQ(gbr.pixels.size(), size_t(gbr.tile_count) * 64);
        int wrong = 0;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                for (int line = 0; line < 8; ++line)
                    for (int p = 0; p < 8; ++p)
                        wrong += gbr.pixels[size_t((j * columns + i) * 64 + line * 8 + p)] !=
                                 expected_pixel(region, i * 8 + p, j * 8 + line);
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
        int colour = tile == 0 ? 1 : tile == 16 ? 2 : 0;
        EXPECT_EQ(gbr.pixels[size_t(tile) * 64], colour) << "tile " << tile;
        EXPECT_EQ(gbr.pixels[size_t(tile) * 64 + 63], colour) << "tile " << tile;
    }
}

// Compiles the exported source as C and as the compiler takes a ".C" file,
// then with a main that prints the array; returns its bytes.
std::vector<uint8_t> compile_and_dump(int slot) {
    std::string source = slot_name(slot, ".C");
    char array[32];
    std::snprintf(array, sizeof array, "GBPIC%03i_data", slot);
    EXPECT_EQ(run_command("cc -Wall -Wextra -Werror -c " + source + " -o as_is.o 2>&1"), 0);
    EXPECT_EQ(run_command("cc -x c -Wall -Wextra -Werror -c " + source + " -o as_c.o 2>&1"), 0);
    std::string main = "#include <stdio.h>\n#include \"" + source +
                       "\"\nint main(void) {\n  for (size_t i = 0; i < sizeof " + array +
                       "; ++i) printf(\"%u\\n\", " + array + "[i]);\n  return 0;\n}\n";
    write_file("dump.c", std::vector<uint8_t>(main.begin(), main.end()));
    std::string output;
    EXPECT_EQ(run_command("cc -x c -Wall -Wextra -Werror dump.c -o dump 2>&1 && ./dump", &output),
              0)
        << output;
    std::vector<uint8_t> values;
    std::istringstream in(output);
    unsigned value;
    while (in >> value) values.push_back(uint8_t(value));
    return values;
}

std::string read_text(const std::string &path) {
    std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ExportTest, CSourceOfAPartTileRowRegion) {
    fill_random_picture(5);
    outdata[0] = 0x00;
    outdata[1] = 0xAB;
    outdata[2] = 0x0A;
    export_c(7, 0, 0, 160, 20);
    std::string text = read_text("GBPIC007.C");
    const std::string head = "/*\n\nGBPIC007.C\n\nTile photo source file.\n\n Info:\n"
                             "  Tile size : 8x8\n  Format    : Gameboy 4 color.\n"
                             "  Tiles     : 160x20 (20x2) 40\n\n"
                             "This file was generated by PIXOR\n\n*/\n\n"
                             "unsigned char GBPIC007_data[] =\n{\n  0x00,0xAB,0x0A,";
    EXPECT_EQ(text.substr(0, head.size()), head);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 3), "\n};");

    // Eight values a line, two spaces in, commas after all but the last.
    std::string body = text.substr(text.find("{\n") + 2);
    body = body.substr(0, body.size() - 3);
    std::regex line("  (0x[0-9A-F]{2},){7}0x[0-9A-F]{2}");
    std::istringstream lines(body);
    std::string current;
    int count = 0;
    while (std::getline(lines, current)) {
        ++count;
        if (count < 80) {
            ASSERT_EQ(current.back(), ',') << "line " << count;
            current.pop_back();
        }
        EXPECT_TRUE(std::regex_match(current, line)) << current;
    }
    EXPECT_EQ(count, 80);

    EXPECT_EQ(compile_and_dump(7), std::vector<uint8_t>(outdata, outdata + 640));
}

TEST_F(ExportTest, CSourceOfTheInnerRegion) {
    fill_random_picture(6);
    export_c(12, 2, 2, 128, 112);
    std::string text = read_text("GBPIC012.C");
    EXPECT_NE(text.find("  Tiles     : 128x112 (16x14) 224\n\n"), std::string::npos);
    std::vector<uint8_t> expected;
    for (int row = 0; row < 14; ++row)
        expected.insert(expected.end(), outdata + (2 + row) * 320 + 32,
                        outdata + (2 + row) * 320 + 32 + 256);
    std::vector<uint8_t> values = compile_and_dump(12);
    EXPECT_EQ(values, expected);
    ASSERT_EQ(values.size(), 3584u);
    EXPECT_EQ(values[0], outdata[672]);
    EXPECT_EQ(values[256], outdata[992]);
}

// Fewer than 8 lines hold no whole tile: the file still compiles, and its
// array, one placeholder byte, counts no tile.
TEST_F(ExportTest, CSourceWithoutAWholeTileRowStillCompiles) {
    fill_random_picture(7);
    for (int16_t height : {0, 5}) {
        export_c(3, 0, 0, 160, height);
        std::string text = read_text("GBPIC003.C");
        EXPECT_NE(text.find("  Tiles     : 160x" + std::to_string(height) + " (20x0) 0\n\n"),
                  std::string::npos);
        EXPECT_EQ(text.substr(text.size() - 3), "\n};");
        std::vector<uint8_t> values = compile_and_dump(3);
        EXPECT_EQ(values.size() / 16, 0u);
    }
}

// A region with nothing the format can carry writes no file: the earlier
// export of the slot stays, and the console's error stream says why.
TEST_F(ExportTest, EmptyRegionsKeepTheEarlierFile) {
    const struct {
        void (*writer)(int16_t, int16_t, int16_t, int16_t, int16_t);
        const char *extension;
        int16_t height;
    } cases[] = {
        {export_bmp, ".BMP", 0},
        {export_pcx, ".PCX", 0},
        {export_gbr, ".GBR", 0},
        {export_gbr, ".GBR", 7},
    };
    const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
    for (const auto &c : cases) {
        std::string name = slot_name(4, c.extension);
        write_file(name, earlier);
        testing::internal::CaptureStderr();
        c.writer(4, 0, 0, 160, c.height);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_file(name), earlier) << name;
        EXPECT_NE(errors.find(name + " not written"), std::string::npos) << errors;
        EXPECT_EQ(directory_entries(), std::vector<std::string>{name});
        std::remove(name.c_str());
    }
}

const struct {
    void (*writer)(int16_t, int16_t, int16_t, int16_t, int16_t);
    const char *extension;
} WRITERS[] = {{export_bmp, ".BMP"}, {export_pcx, ".PCX"}, {export_gbr, ".GBR"}, {export_c, ".C"}};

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
        small.rlim_cur = 1024;
        auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        testing::internal::CaptureStderr();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        w.writer(6, 0, 0, 160, 144);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
        std::signal(SIGXFSZ, previous_handler);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("cannot write " + name), std::string::npos) << errors;
        EXPECT_EQ(read_file(name), earlier) << name;
        EXPECT_EQ(directory_entries(), std::vector<std::string>{name});
        std::remove(name.c_str());

        ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        write_file(name + "/inside", earlier);
        testing::internal::CaptureStderr();
        w.writer(6, 0, 0, 160, 144);
        errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("cannot write " + name), std::string::npos) << errors;
        EXPECT_EQ(read_file(name + "/inside"), earlier) << name;
        EXPECT_EQ(directory_entries(), std::vector<std::string>{name});
        run_command("rm -rf " + name);
    }
}

} // namespace
