// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs of the pixor program in the test's directory, driven by a
// headless script, and what its screenshots show, read back by Pillow.
// Expected pixels are drawn here from the screen's description: the
// button look, the sprites' pixels, the tiles of a picture.
#pragma once

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "screen/draw.h"
#include "tests/support/test_support.h"
#include "tests/support/tiles.h"

#ifndef PIXOR_FIXTURES
#define PIXOR_FIXTURES ""
#endif

inline const std::string PIXOR_SOURCE = PIXOR_FIXTURES "/../..";

struct ProgramRun {
    int status = -1;
    std::string console; // standard output: the text console
    std::string errors;  // the console's error stream and the machine's notes
};

inline std::vector<uint8_t> bytes_of(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::string text_of(const std::vector<uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline void copy_background() {
    ASSERT_EQ(run_command("cp '" + PIXOR_SOURCE + "/data/PIXOR.pcx' PIXOR.pcx"), 0);
}

// An album file with no entries: the run starts without the album message.
inline void write_blank_album() {
    write_file("ALBUM.DAT", std::vector<uint8_t>(602, 0));
}

// Shell lines: wait up to `seconds` for the $pixor started in the
// background to end, then say "status N" (or "hung", and kill it).
inline std::string await_pixor(int seconds) {
    return "for i in $(seq " + std::to_string(seconds * 10) +
           "); do kill -0 $pixor 2>/dev/null || break; sleep 0.1; done\n"
           "if kill -0 $pixor 2>/dev/null; then echo hung; kill -9 $pixor; fi\n"
           "wait $pixor\n"
           "echo status $?\n";
}

// Runs `pixor --headless --script script.txt OPTIONS` with the steps given.
inline ProgramRun run_program(const std::string &steps, const std::string &options = "") {
    write_file("script.txt", bytes_of(steps));
    ProgramRun run;
    run.status = run_command(std::string(PIXOR_BINARY) + " --headless --script script.txt " +
                             options + " >console.txt 2>errors.txt </dev/null");
    run.console = text_of(read_file("console.txt"));
    run.errors = text_of(read_file("errors.txt"));
    return run;
}

// Runs `pixor OPTIONS` with no input: its exit status and all it printed,
// both streams together.
struct RunResult {
    int status;
    std::string output;
};

inline RunResult run_pixor_binary(const std::string &options) {
    RunResult result;
    result.status =
        run_command(std::string(PIXOR_BINARY) + " " + options + " 2>&1 </dev/null", &result.output);
    return result;
}

// Script steps: a click, and the pointer moved out of the way (to the
// bottom right corner, where nothing is checked) before a screenshot.
inline std::string click(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
inline std::string file_name(std::string name) {
    for (char &c : name)
        if (c == ' ') c = '_';
    return name;
}
inline std::string shot(const std::string &name) {
    return "move 312 196\nscreenshot " + file_name(name) + ".png\n";
}

// A screenshot as colour indices: the four shades of the background's
// palette become 0 to 3 (darkest wins where colours agree), anything else
// 255.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    int at(int x, int y) const {
        bool inside = x >= 0 && x < width && y >= 0 && y < height;
        return inside ? pixels[size_t(y * width + x)] : 255;
    }
};

inline std::map<std::string, Screenshot> read_screenshots(const std::vector<std::string> &names) {
    const std::string script = R"(
import sys
from PIL import Image
palette = open('PIXOR.pcx', 'rb').read()[-768:]
def shown(value):
    value >>= 2
    return (value << 2) | (value >> 4)
shades = {}
for index in range(4):
    shades[tuple(shown(palette[3 * index + k]) for k in range(3))] = index
for name in sys.argv[1:]:
    image = Image.open(name + '.png').convert('RGB')
    data = bytes(shades.get(pixel, 255) for pixel in image.getdata())
    open(name + '.indices', 'wb').write(data)
    print(image.size[0], image.size[1])
)";
    write_file("shades.py", bytes_of(script));
    std::string command = system_python() + " shades.py";
    for (const std::string &name : names) command += " " + file_name(name);
    std::string output;
    EXPECT_EQ(run_command(command + " 2>&1", &output), 0) << output;
    std::map<std::string, Screenshot> shots;
    std::istringstream sizes(output);
    for (const std::string &name : names) {
        Screenshot &screenshot = shots[name];
        sizes >> screenshot.width >> screenshot.height;
        screenshot.pixels = read_file(file_name(name) + ".indices");
        EXPECT_EQ(screenshot.pixels.size(), size_t(screenshot.width * screenshot.height)) << name;
        if (screenshot.pixels.size() != size_t(screenshot.width * screenshot.height))
            screenshot = Screenshot();
    }
    return shots;
}

// What a part of the screen should hold: colour indices, -1 for "any".
struct Expected {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<int> pixels;
    Expected(int x_, int y_, int width_, int height_)
        : x(x_), y(y_), width(width_), height(height_), pixels(size_t(width_ * height_), -1) {}
    void set(int px, int py, int colour) {
        if (px >= x && px < x + width && py >= y && py < y + height)
            pixels[size_t((py - y) * width + px - x)] = colour;
    }
    void sprite(int sx, int sy, const Sprite &sprite) {
        for (int j = 0; j < sprite.height; ++j)
            for (int i = 0; i < sprite.width; ++i) {
                uint8_t pixel = sprite.pixels[j * sprite.width + i];
                if (pixel < 128) set(sx + i, sy + j, pixel);
            }
    }
};

// "" when the screenshot agrees, else the first few pixels that differ.
inline std::string compare(const Screenshot &screenshot, const Expected &expected) {
    std::string text;
    int wrong = 0;
    for (int j = 0; j < expected.height; ++j)
        for (int i = 0; i < expected.width; ++i) {
            int want = expected.pixels[size_t(j * expected.width + i)];
            int x = expected.x + i, y = expected.y + j;
            if (want < 0 || y >= screenshot.height || x >= screenshot.width) continue;
            int got = screenshot.at(x, y);
            if (got != want && wrong++ < 6)
                text += "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        std::to_string(got) + " not " + std::to_string(want) + "; ";
        }
    if (wrong > 6) text += std::to_string(wrong) + " pixels differ";
    return text;
}

// A button with its outline: raised with light top and left edges and a
// dark bottom and right, pressed flat.
inline Expected frame(int top, int left, int bottom, int right, bool pressed) {
    Expected e(left - 1, top - 1, right - left + 3, bottom - top + 3);
    for (int y = top - 1; y <= bottom + 1; ++y)
        for (int x = left - 1; x <= right + 1; ++x) {
            bool outline = y == top - 1 || y == bottom + 1 || x == left - 1 || x == right + 1;
            int colour = 1;
            if (outline)
                colour = 3;
            else if (!pressed && ((y == top && x < right) || (x == left && y < bottom)))
                colour = 2;
            else if (!pressed && ((y == top && x == right) || (x == left && y == bottom)))
                colour = 1;
            else if (!pressed && (y == bottom || x == right))
                colour = 0;
            e.set(x, y, colour);
        }
    return e;
}

// The same with its label on top.
inline Expected button(int top, int left, int bottom, int right, bool pressed, const Sprite &label,
                       int label_x, int label_y) {
    Expected e = frame(top, left, bottom, right, pressed);
    e.sprite(label_x, label_y, label);
    return e;
}

// The five command buttons and the two scroll buttons, by name.
inline Expected control(const std::string &name, bool pressed) {
    struct Place {
        const char *name;
        int top, left, bottom, right;
        const Sprite *label;
        int x, y;
    } places[] = {
        {"up", 32, 242, 44, 254, &sprite_up_arrow, 246, 34},
        {"down", 162, 242, 174, 254, &sprite_down_arrow, 246, 166},
        {"ok", 42, 263, 53, 301, &sprite_ok, 276, 45},
        {"quit", 59, 263, 70, 301, &sprite_quit, 272, 62},
        {"save", 76, 263, 87, 301, &sprite_save, 270, 79},
        {"export", 93, 263, 104, 301, &sprite_export, 267, 96},
        {"print", 110, 263, 121, 301, &sprite_print, 267, 113}, // after its first press
        {"print at start", 110, 263, 121, 301, &sprite_print, 270, 113},
    };
    for (const Place &p : places)
        if (name == p.name)
            return button(p.top, p.left, p.bottom, p.right, pressed, *p.label,
                          p.x + (pressed ? 1 : 0), p.y + (pressed ? 1 : 0));
    ADD_FAILURE() << "no control " << name;
    return Expected(0, 0, 0, 0);
}

// A three-digit readout at (x, y).
inline Expected readout(int value, int x, int y) {
    Expected e(x, y, 12, 5);
    e.sprite(x, y, sprite_digit[value / 100]);
    e.sprite(x + 4, y, sprite_digit[value / 10 % 10]);
    e.sprite(x + 8, y, sprite_digit[value % 10]);
    return e;
}

// The 3 x 2 option mark.
inline Expected mark(int x, int y, bool set) {
    Expected e(x, y, 3, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) e.set(x + i, y + j, set ? 3 : 0);
    return e;
}

// The picture view showing the tiles from tile row `first_row` on; view
// rows past the picture's end are blank (colour 1) when `blank_below`, else
// not checked.
inline Expected view(const std::vector<uint8_t> &tiles, int first_row, bool blank_below = true) {
    Expected e(80, 32, 160, 144);
    int rows = int(tiles.size() / 40);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 160; ++x) {
            int row = first_row * 8 + y;
            if (row < rows)
                e.set(80 + x, 32 + y, tile_pixel(tiles, x, row));
            else if (blank_below)
                e.set(80 + x, 32 + y, 1);
        }
    return e;
}

// A view of one colour.
inline Expected blank_view(int colour = 1) {
    Expected e(80, 32, 160, 144);
    for (int &pixel : e.pixels) pixel = colour;
    return e;
}

// A picture in which every tile row differs from every other: tile row r
// holds stripes whose width and shades depend on r.
inline std::vector<uint8_t> numbered_picture(int tile_rows) {
    std::vector<uint8_t> tiles(size_t(tile_rows) * 320);
    for (int y = 0; y < tile_rows * 8; ++y)
        for (int x = 0; x < 160; ++x) {
            int r = y / 8;
            int colour = ((x / (1 + r % 7)) + (y % 8 < r % 8 ? 1 : 0) + r / 7) % 4;
            size_t offset = size_t((y / 8) * 320 + (x / 8) * 16 + (y % 8) * 2);
            uint8_t bit = uint8_t(0x80 >> (x % 8));
            if (colour & 1) tiles[offset] |= bit;
            if (colour & 2) tiles[offset + 1] |= bit;
        }
    return tiles;
}

// The album with slot 0 holding a picture of `bytes` bytes in GBPIC000.DAT;
// returns the album file's bytes.
inline std::vector<uint8_t> store_slot_0(size_t bytes) {
    std::vector<uint8_t> album(602, 0);
    album[0] = 40;
    album[2] = uint8_t(bytes);
    album[3] = uint8_t(bytes >> 8);
    std::memcpy(&album[4], "GBPIC000.DAT", 13);
    write_file("ALBUM.DAT", album);
    write_file("GBPIC000.DAT", numbered_picture(int(bytes / 320)));
    return album;
}
