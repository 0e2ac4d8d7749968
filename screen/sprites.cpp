// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in sprites, written as pictures: "." is the transparent byte
// 255, a digit is that colour index.
#include <array>
#include <cstddef>

#include "screen/draw.h"

namespace {

// Turns rows of text into pixel bytes while compiling and publishes each picture as a Sprite.
// picture converts the characters one by one through pixel and checks the row lengths, and sprite
// then wraps the finished array as a width, a height and a pointer. The public constants at the
// end hold no pixels themselves: they point into the constexpr arrays of the unnamed namespace,
// which live as long as the program.
template <int W, int H> struct Picture { std::array<uint8_t, size_t(W *H)> pixels{}; };

// Evaluated at compile time only: a stray character stops the build.
constexpr uint8_t pixel(char c) {
    // Tested before the range check, which would refuse '.' because its code lies below '0'.
    if (c == '.') return 255;
    if (c < '0' || c > '3') throw "sprite pixel is not '.' or 0 to 3"; // also a short row
    return uint8_t(c - '0');
}

// The braces must supply H rows: an extra one does not compile, and a missing one is a null
// pointer that cannot be read in a constant expression.
template <int W, int H> constexpr Picture<W, H> picture(const char *const (&rows)[H]) {
    Picture<W, H> result;
    for (int j = 0; j < H; ++j) {
        // Row by row: in the 7 x 7 up arrow, column 3 of row 2 lands at 2 * 7 + 3 = 17 and holds
        // 3.
        for (int i = 0; i < W; ++i) result.pixels[size_t(j * W + i)] = pixel(rows[j][i]);
        // Reading index W stays inside the string, since a shorter row has already failed in pixel
        // at its terminator.
        if (rows[j][W] != '\0') throw "sprite row is too long";
    }
    return result;
}

// Keeps only the address of the pixels, so the argument must outlive the Sprite; a temporary
// Picture would leave it dangling. Width and height must fit int8_t, at most 127.
template <int W, int H> constexpr Sprite sprite(const Picture<W, H> &picture) {
    return Sprite{int8_t(W), int8_t(H), picture.pixels.data()};
}

constexpr auto up_arrow = picture<7, 7>({
    ".......",
    "...1...",
    "..231..",
    ".23331.",
    "2333331",
    ".......",
    ".......",
});

constexpr auto down_arrow = picture<7, 7>({
    ".......",
    ".......",
    "2333331",
    ".23331.",
    "..231..",
    "...2...",
    ".......",
});

constexpr auto knob = picture<8, 5>({
    ".333333.",
    "31111113",
    "31222223",
    ".333333.",
    "........",
});

// The index is the digit's value, so the order matters. No row uses '.', so a new digit fully
// covers the old one in its cell.
constexpr Picture<4, 5> digits[10] = {
    picture<4, 5>({"0330", "3003", "3003", "3003", "0330"}),
    picture<4, 5>({"0030", "0330", "0030", "0030", "0030"}),
    picture<4, 5>({"3330", "0003", "0030", "0300", "3333"}),
    picture<4, 5>({"3330", "0003", "0330", "0003", "3330"}),
    picture<4, 5>({"0030", "0330", "3333", "0030", "0030"}),
    picture<4, 5>({"3333", "3000", "3330", "0003", "3330"}),
    picture<4, 5>({"0330", "3000", "3330", "3003", "0330"}),
    picture<4, 5>({"3333", "0003", "0030", "0300", "0300"}),
    picture<4, 5>({"0330", "3003", "0330", "3003", "0330"}),
    picture<4, 5>({"0330", "3003", "0333", "0003", "0330"}),
};

constexpr auto magnifier = picture<13, 13>({
    "...3333......",
    "..311113.....",
    ".31333313....",
    "3130000313...",
    "3130000313...",
    "3130000313...",
    "3130000313...",
    ".313333133...",
    "..311113123..",
    "...333330123.",
    "........30123",
    ".........3013",
    "..........33.",
});

constexpr auto ok = picture<12, 6>({
    ".322..32..32",
    "32.32.32.32.",
    "32.32.3232..",
    "32.32.3222..",
    "32.32.32.32.",
    ".322..32..32",
});

constexpr auto quit = picture<19, 6>({
    ".322..32.32.32.3222",
    "32.32.32.32.32..32.",
    "32.32.32.32.32..32.",
    "32.32.32.32.32..32.",
    "32.32.32.32.32..32.",
    ".32232.322..32..32.",
});

constexpr auto save = picture<22, 6>({
    ".322...222..32.32.3222",
    "32....32.32.32.32.32..",
    ".322..32232.32.32.322.",
    "...32.32.32.32.32.32..",
    "32.32.32.32..322..32..",
    ".322..32.32..322..3222",
});

// Not named export, which is a C++ keyword.
constexpr auto export_label = picture<33, 6>({
    "3222.32.32.3222...322..3222..3222",
    "32...32.32.32.32.32.32.32.32..32.",
    "322...322..32.32.32.32.32.32..32.",
    "32....322..3222..32.32.3222...32.",
    "32...32.32.32....32.32.3232...32.",
    "3222.32.32.32.....322..32.32..32.",
});

constexpr auto print = picture<26, 6>({
    "3222..3222..32.32..32.3222",
    "32.32.32.32.32.322132..32.",
    "32.32.32.32.32.323232..32.",
    "3222..3222..32.32.322..32.",
    "32....3232..32.32..32..32.",
    "32....32.32.32.32..32..32.",
});

} // namespace

// A const at namespace scope is normally private to its source file; the extern declarations in
// screen/draw.h make these visible elsewhere.
const Sprite sprite_up_arrow = sprite(up_arrow);
const Sprite sprite_down_arrow = sprite(down_arrow);
const Sprite sprite_knob = sprite(knob);
const Sprite sprite_digit[10] = {
    sprite(digits[0]), sprite(digits[1]), sprite(digits[2]), sprite(digits[3]), sprite(digits[4]),
    sprite(digits[5]), sprite(digits[6]), sprite(digits[7]), sprite(digits[8]), sprite(digits[9]),
};
const Sprite sprite_magnifier = sprite(magnifier);
const Sprite sprite_ok = sprite(ok);
const Sprite sprite_quit = sprite(quit);
const Sprite sprite_save = sprite(save);
const Sprite sprite_export = sprite(export_label);
const Sprite sprite_print = sprite(print);
