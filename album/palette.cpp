// SPDX-License-Identifier: GPL-3.0-or-later
// The palettes a picture's four shades can be given.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "album/tool.h"
#include "common/data_directories.h"

namespace {

// Shade 0 first: paper, light, dark, ink.
const Palette GREY = {{{255, 255, 255}, {170, 170, 170}, {85, 85, 85}, {0, 0, 0}}, "grey"};
// The first handheld's yellow-green screen.
const Palette DMG = {
    {{0x9B, 0xBC, 0x0F}, {0x8B, 0xAC, 0x0F}, {0x30, 0x62, 0x30}, {0x0F, 0x38, 0x0F}}, "dmg"};
// The pocket model's grey-green screen.
const Palette POCKET = {
    {{0xC4, 0xCF, 0xA1}, {0x8B, 0x95, 0x6D}, {0x4D, 0x53, 0x3C}, {0x1F, 0x1F, 0x1F}}, "pocket"};

// The screen's shades are colours 0 to 3 of the background image's palette,
// which ends the file: a marker byte 12 and 256 colours of three bytes.
const char BACKGROUND_FILE[] = "PIXOR.pcx";
// A signed type, because the value is negated to seek back from the end of the file: 1 + 768 = 769
// bytes.
constexpr long PCX_PALETTE_BYTES = 1 + 256 * 3;

// Fills palette and returns true, or sets reason and leaves palette as it was.
bool read_screen_palette(Palette *palette, std::string *reason) {
    // Here, or PIXOR's installed copy.
    std::string path = find_data_file(BACKGROUND_FILE);
    FILE *file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    uint8_t tail[PCX_PALETTE_BYTES];
    // The order matters: tail[0] is looked at only after all 769 bytes were read. A file shorter
    // than that already fails at the seek.
    bool read = file != nullptr && std::fseek(file, -PCX_PALETTE_BYTES, SEEK_END) == 0 &&
                std::fread(tail, 1, sizeof tail, file) == sizeof tail && tail[0] == 12;
    if (file != nullptr) std::fclose(file);
    if (!read) {
        *reason = std::string("palette screen: no palette in ") + BACKGROUND_FILE +
                  " (the screen's colours are read from PIXOR's background image)";
        return false;
    }
    // Skips the marker and copies the first four colours, 4 x 3 = 12 bytes, which lie in the file
    // in the order red, green, blue.
    std::memcpy(palette->colours, tail + 1, sizeof palette->colours);
    palette->name = "screen";
    return true;
}

// The result is -1 for any other character, the terminating zero included, which is how
// parse_colour stops at the end of a short text.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB,#RRGGBB,#RRGGBB,#RRGGBB".
bool parse_colours(const std::string &text, Palette *palette) {
    const size_t colour_text = 8; // "#RRGGBB" and a comma
    // Four colours and three commas make 4 x 8 - 1 = 31 characters. Checking this first keeps
    // every index below inside the text.
    if (text.size() != SHADES * colour_text - 1) return false;
    for (int shade = 0; shade < SHADES; ++shade) {
        const char *at = text.c_str() + shade * colour_text;
        // The last colour has no comma after it. A failure here may leave earlier colours already
        // overwritten, so palette is of use only after true.
        if ((shade < SHADES - 1 && at[7] != ',') || !parse_colour(at, palette->colours[shade]))
            return false;
    }
    palette->name = text;
    return true;
}

} // namespace

// Reads seven characters and ignores what follows, so the caller checks the length. "#FF8000"
// gives 255, 128, 0. On false, rgb may be partly written.
bool parse_colour(const char *text, uint8_t *rgb) {
    if (text[0] != '#') return false;
    for (int k = 0; k < 3; ++k) {
        int high = hex_digit(text[1 + 2 * k]);
        // The second digit is read only when the first was one, so a text that ends early is not
        // read past its end.
        int low = high < 0 ? -1 : hex_digit(text[2 + 2 * k]);
        if (low < 0) return false;
        rgb[k] = uint8_t(high * 16 + low);
    }
    return true;
}

const Palette &grey_palette() {
    return GREY;
}

std::vector<Palette> fixed_palettes() {
    return {GREY, DMG, POCKET};
}

std::string palette_names() {
    std::string names;
    for (const Palette &palette : fixed_palettes()) names += palette.name + ", ";
    return names + "screen (PIXOR's own, from PIXOR.pcx)";
}

// Only text is put into lower case, so name must already be. "Gray" is taken for "grey".
bool same_name(const std::string &text, const char *name) {
    std::string lower;
    for (char c : text) lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower == name || (lower == "gray" && std::strcmp(name, "grey") == 0);
}

bool palette_is_screen(const std::string &text) {
    return same_name(text, "screen");
}

// Names are tried before colours. The screen palette comes first because it is read from a file,
// and its failure keeps its own reason instead of "unknown palette".
bool find_palette(const std::string &text, Palette *palette, std::string *reason) {
    if (palette_is_screen(text)) return read_screen_palette(palette, reason);
    for (const Palette &known : fixed_palettes())
        if (same_name(text, known.name.c_str())) {
            *palette = known;
            return true;
        }
    if (parse_colours(text, palette)) return true;
    *reason = "unknown palette '" + text + "': " + palette_names() +
              ", or #RRGGBB,#RRGGBB,#RRGGBB,#RRGGBB (lightest first)";
    return false;
}
