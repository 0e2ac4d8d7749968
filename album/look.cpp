// SPDX-License-Identifier: GPL-3.0-or-later
// The look of a picture: the paper it is on, and its dots as a thermal
// printer burns them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "album/tool.h"

namespace {

struct Paper {
    const char *name;
    uint8_t colour[3];
};
// White, yellow and blue as scanned from the printer's papers; pink chosen.
const Paper PAPERS[] = {
    {"white", {255, 255, 255}},
    {"yellow", {247, 250, 220}},
    {"blue", {220, 250, 242}},
    {"pink", {255, 221, 232}},
};

// A dot is a disc of the shade's ink a little larger than its pitch, so
// that neighbours overlap and run together, with a soft edge; each one
// varies a little, as the heat of a real print head does. It reaches at
// most 0.86 pitch from its place: a white dot's middle stays bare paper.
constexpr double DOT_RADIUS = 0.68;    // in dot pitches
constexpr double DOT_EDGE = 0.25;      // the edge's width, from full ink to none
constexpr double INK_VARIATION = 0.05; // of the dot's ink, either way
constexpr double RADIUS_VARIATION = 0.03;
constexpr double PLACE_VARIATION = 0.03; // of a pitch, each way
// The exposure byte's range, 0 to 0x7F, darkens or lightens by up to a
// quarter; a byte above it counts as its top.
constexpr double EXPOSURE_RANGE = 0.25;
constexpr uint8_t MAX_EXPOSURE = 0x7F;
// Full ink as an index of the printed colours.
constexpr int FULL_INK = 255;
// A print's 180 dots an inch, in dots a metre.
constexpr double PRINT_DOTS_PER_METRE = 180 / 0.0254;

// The dot's variation: the same dot always varies the same, so that the
// same picture gives the same file.
uint64_t mixed(uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// Four numbers from -1 to 1 for the dot at (x, y).
void variation(int x, int y, double *out) {
    uint64_t bits = mixed(uint64_t(uint32_t(x)) << 32 | uint32_t(y));
    for (int k = 0; k < 4; ++k) out[k] = double((bits >> (16 * k)) & 0xFFFF) / 32767.5 - 1;
}

} // namespace

bool look_option(const char *command, const Arguments &arguments, Palette *palette, int *scale,
                 Look *look) {
    *look = Look();
    if (const std::string *text = arguments.option("paper")) {
        bool found = parse_colour(text->c_str(), palette->colours[0]) && text->size() == 7;
        for (const Paper &paper : PAPERS)
            if (same_name(*text, paper.name)) {
                std::copy_n(paper.colour, 3, palette->colours[0]);
                found = true;
            }
        if (!found) {
            tool_error("%s: --paper '%s': white, yellow, blue, pink or #RRGGBB", command,
                       text->c_str());
            return false;
        }
        look->paper = *text;
    }
    const std::string *text = arguments.option("look");
    if (text == nullptr || same_name(*text, "plain")) return true;
    if (!same_name(*text, "print")) {
        tool_error("%s: --look '%s': plain or print", command, text->c_str());
        return false;
    }
    look->print = true;
    if (arguments.option("scale") == nullptr) *scale = PRINT_SCALE;
    if (*scale < PRINT_SCALE) {
        tool_error("%s: --look print draws each dot in %d x %d pixels at least: --scale %d or more",
                   command, PRINT_SCALE, PRINT_SCALE, PRINT_SCALE);
        return false;
    }
    return true;
}

std::vector<std::array<uint8_t, 3>> look_colours(const Palette &palette, const Look &look) {
    std::vector<std::array<uint8_t, 3>> colours;
    if (!look.print) {
        for (const auto &colour : palette.colours)
            colours.push_back({colour[0], colour[1], colour[2]});
        return colours;
    }
    // Ink from none to full passes the shades in their order: shade k is k
    // thirds of full ink.
    for (int ink = 0; ink <= FULL_INK; ++ink) {
        double at = double(ink) * (SHADES - 1) / FULL_INK;
        int below = std::min(int(at), SHADES - 2);
        double part = at - below;
        std::array<uint8_t, 3> colour;
        for (int k = 0; k < 3; ++k)
            colour[size_t(k)] = uint8_t(std::lround(palette.colours[below][k] * (1 - part) +
                                                    palette.colours[below + 1][k] * part));
        colours.push_back(colour);
    }
    return colours;
}

void add_look_texts(const Look &look, std::vector<PngText> *texts) {
    if (!look.paper.empty()) texts->push_back({"Paper", look.paper.c_str()});
    if (look.print) texts->push_back({"Look", "print"});
}

LookLines::LookLines(const Picture &picture, int scale, const Look &look)
    : picture(picture), scale(scale), look(look) {}

void LookLines::place_dots(int row) {
    cached = row;
    int width = picture.width;
    dots.assign(size_t(3 * width), Dot{0, 0, 0, 0});
    for (int k = 0; k < 3; ++k) {
        int y = row - 1 + k;
        if (y < 0 || y >= picture.lines) continue;
        uint8_t byte =
            size_t(y) < look.line_exposures.size() ? look.line_exposures[size_t(y)] : look.exposure;
        double exposure = 1 + EXPOSURE_RANGE *
                                  (double(std::min(byte, MAX_EXPOSURE)) - USUAL_EXPOSURE) /
                                  USUAL_EXPOSURE;
        for (int x = 0; x < width; ++x) {
            uint8_t shade = picture.shades[size_t(y) * size_t(width) + size_t(x)];
            if (shade == 0) continue; // a white dot leaves the paper bare
            double vary[4];
            variation(x, y, vary);
            Dot &dot = dots[size_t(k * width + x)];
            dot.ink = float(std::min(1.0, double(shade) / (SHADES - 1) * exposure *
                                              (1 + INK_VARIATION * vary[0])));
            dot.radius = float(DOT_RADIUS * (1 + RADIUS_VARIATION * vary[1]));
            dot.x = float(x + 0.5 + PLACE_VARIATION * vary[2]);
            dot.y = float(y + 0.5 + PLACE_VARIATION * vary[3]);
        }
    }
}

void LookLines::line(int y, uint8_t *line) {
    int row = y / scale;
    if (!look.print) {
        if (row < picture.lines)
            enlarge_line(picture, row, scale, line);
        else
            std::fill_n(line, width(), 0);
        return;
    }
    if (row != cached) place_dots(row);
    double at_y = (y + 0.5) / scale;
    for (int out = 0; out < width(); ++out) {
        int column = out / scale;
        double at_x = (out + 0.5) / scale;
        // Overlapping inks: halfway between the darkest alone and the light
        // that passes them all, so that the overlaps darken a little.
        double light = 1, darkest = 0;
        for (int k = 0; k < 3; ++k)
            for (int x = std::max(column - 1, 0); x <= std::min(column + 1, picture.width - 1);
                 ++x) {
                const Dot &dot = dots[size_t(k * picture.width + x)];
                if (dot.ink == 0) continue;
                double distance = std::hypot(at_x - dot.x, at_y - dot.y);
                double cover = std::clamp((dot.radius - distance) / DOT_EDGE + 0.5, 0.0, 1.0);
                light *= 1 - dot.ink * cover;
                darkest = std::max(darkest, dot.ink * cover);
            }
        line[out] = uint8_t(std::lround((1 - light + darkest) / 2 * FULL_INK));
    }
}

bool write_picture_png(const std::string &name, const Picture &picture, const Palette &palette,
                       int scale, const std::vector<PngText> &texts, std::string *reason,
                       const Look &look) {
    LookLines lines(picture, scale, look);
    int width = lines.width(), height = picture.lines * scale;
    // Plain, the scale lines of a picture line are one row written again.
    int kept = look.print ? height : picture.lines;
    std::vector<uint8_t> pixels(size_t(kept) * size_t(width));
    std::vector<const uint8_t *> rows;
    for (int y = 0; y < height; ++y) {
        uint8_t *row = pixels.data() + size_t(look.print ? y : y / scale) * size_t(width);
        if (look.print || y % scale == 0) lines.line(y, row);
        rows.push_back(row);
    }
    std::vector<std::array<uint8_t, 3>> colours = look_colours(palette, look);
    uint8_t table[FULL_INK + 1][3];
    for (size_t i = 0; i < colours.size(); ++i) std::copy_n(colours[i].data(), 3, table[i]);
    std::vector<PngText> all = texts;
    add_look_texts(look, &all);
    PngImage image;
    image.kind = PngKind::indexed;
    image.width = width;
    image.height = height;
    image.bit_depth = look.print ? 8 : 2;
    image.rows = rows.data();
    image.palette = table;
    image.palette_size = int(colours.size());
    image.texts = all.data();
    image.text_count = int(all.size());
    if (look.print) image.pixels_per_metre = int(std::lround(PRINT_DOTS_PER_METRE * scale));
    return write_png_file(name.c_str(), image, reason);
}
