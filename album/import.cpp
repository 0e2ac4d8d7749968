// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album import: a PNG as a slot's picture.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <set>

#include "album/tool.h"
#include "app/state.h"
#include "common/counted.h"
#include "common/file_reading.h"

namespace {

// Turns a PNG file into a Picture of four shades and stores it in an album slot. The image passes
// through the stages as one Pixels value: read_png decodes it to RGB over white, shrink undoes a
// whole-number enlargement, and to_shades gives each pixel its shade, either from a palette that
// holds all the image's colours or by grey level. A stage that can fail returns false with a
// reason, which command_import prints. The album is read only after the picture is complete, and
// the change to it is begun last.
constexpr int MAX_LINES = OUTDATA_SIZE / TILE_ROW_BYTES * TILE_LINES;

// Grey level 0-255 of a colour, by the luminance weights of television.
int luminance(const uint8_t *rgb) {
    // The weights add up to 1000 and the 500 rounds to nearest, so a neutral grey keeps its value:
    // 170, 170, 170 gives 170.
    return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000;
}

// The shade whose grey (255, 170, 85, 0) is nearest, for a darkness of
// 0 (white) to 3 (black) in shade steps.
uint8_t nearest_shade(double darkness) {
    // The clamp matters for error diffusion, where carried error can push the darkness outside 0
    // to 3: -0.7 rounds to -1 and becomes shade 0.
    return uint8_t(std::clamp(int(std::floor(darkness + 0.5)), 0, SHADES - 1));
}

double darkness_of(const uint8_t *rgb) {
    // One shade step is 85 grey levels, so grey 170 gives 1.0 and grey 100 gives about 1.82,
    // nearest to shade 2.
    return (255 - luminance(rgb)) / 85.0;
}

// The image's pixels as RGB over white paper: transparency shows the paper.
struct Pixels {
    int width = 0, height = 0;
    int scale = 1; // the picture's pixels are scale x scale blocks
    // Three bytes a pixel, line after line without padding: pixel (x, y) starts at 3 * (y * width
    // + x).
    std::vector<uint8_t> rgb;
};

// A PNG as large as a picture may be drawn, at the largest --scale.
constexpr size_t MAX_PNG_BYTES = 64 << 20;

// Reads the PNG; false with the reason, which names the file. The
// signature comes first, and nothing past the bound is read.
bool read_png(const std::string &path, Pixels *pixels, std::string *reason) {
    constexpr size_t SIGNATURE_BYTES = 8;
    BoundedFile file;
    std::string bytes, error;
    if (!file.open(input_path(path), MAX_PNG_BYTES, &error)) {
        *reason = "cannot open " + path + ": " + error;
        return false;
    }
    if (!file.read_to(SIGNATURE_BYTES, &bytes, &error)) {
        *reason = "cannot read " + path + ": " + error;
        return false;
    }
    // The size is tested first, because png_sig_cmp would otherwise look at bytes that a shorter
    // file does not have.
    if (bytes.size() < SIGNATURE_BYTES ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, SIGNATURE_BYTES) != 0) {
        *reason = path + " is not a PNG file";
        return false;
    }
    if (!file.read_to(MAX_PNG_BYTES + 1, &bytes, &error)) {
        *reason = "cannot read " + path + ": " + error;
        return false;
    }
    png_image image;
    // libpng's simplified reader expects a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // This call reads only the header, so width and height can be checked before any pixel buffer
    // is allocated.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        *reason = path + " is damaged: " + image.message;
        png_image_free(&image);
        return false;
    }
    // Zero needs its own test: it is a multiple of every width and would give scale 0, by which
    // the height is divided further down. A width of 480 passes as scale 3.
    if (image.width == 0 || image.width % PICTURE_WIDTH != 0 ||
        image.width / PICTURE_WIDTH > unsigned(MAX_SCALE)) {
        *reason = path + " is " + std::to_string(image.width) + " pixels wide, not " +
                  std::to_string(PICTURE_WIDTH) + " or " + std::to_string(PICTURE_WIDTH) +
                  " times 2 to " + std::to_string(MAX_SCALE) + ": scale it to " +
                  std::to_string(PICTURE_WIDTH) + " pixels wide first";
        png_image_free(&image);
        return false;
    }
    unsigned scale = image.width / PICTURE_WIDTH;
    if (image.height > unsigned(MAX_LINES) * scale) {
        *reason = path + " has " + std::to_string(image.height / scale) + " lines, more than the " +
                  std::to_string(MAX_LINES) + " a picture holds";
        png_image_free(&image);
        return false;
    }
    // 16-bit samples come as they are in the file (libpng takes them for
    // linear light and would change them on the way to 8 bits), alpha
    // premultiplied; 8-bit ones as they are with straight alpha.
    bool wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
    // The format has to be set before PNG_IMAGE_SIZE is used, since the size follows from it.
    image.format = wide ? PNG_FORMAT_LINEAR_RGB_ALPHA : PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(wide ? 0 : PNG_IMAGE_SIZE(image));
    // PNG_IMAGE_SIZE counts bytes, hence the half for 16-bit samples. Just one of the two buffers
    // has any length, and buffer points to that one.
    std::vector<uint16_t> samples(wide ? PNG_IMAGE_SIZE(image) / 2 : 0);
    void *buffer = wide ? static_cast<void *>(samples.data()) : rgba.data();
    // The zero stride means rows packed without gaps, as the loop below indexes them. On success
    // libpng releases its own data here, so the path onwards has no png_image_free.
    if (!png_image_finish_read(&image, nullptr, buffer, 0, nullptr)) {
        *reason = path + " is damaged: " + image.message;
        png_image_free(&image);
        return false;
    }
    pixels->scale = int(scale);
    pixels->width = int(image.width);
    pixels->height = int(image.height);
    pixels->rgb.resize(size_t(pixels->width) * size_t(pixels->height) * 3);
    for (size_t i = 0; i < pixels->rgb.size() / 3; ++i)
        for (size_t k = 0; k < 3; ++k) {
            unsigned level;
            if (wide) {
                unsigned alpha = samples[4 * i + 3];
                // The colour is already multiplied by alpha, so only the paper's share, 65535 -
                // alpha, is added. Dividing by 257 takes 65535 to 255, with 128 for rounding: a
                // fully transparent pixel gives 65663 / 257 = 255, white.
                level = (samples[4 * i + k] + (65535 - alpha) + 128) / 257;
            } else {
                unsigned alpha = rgba[4 * i + 3];
                // Here the colour still has to be weighted by alpha, and 127 rounds the division:
                // black at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127.
                level = (rgba[4 * i + k] * alpha + 255 * (255 - alpha) + 127) / 255;
            }
            pixels->rgb[3 * i + k] = uint8_t(level);
        }
    return true;
}

uint32_t colour_key(const uint8_t *rgb) {
    // Packed as 0xRRGGBB, so that colours can be compared and kept in a set as single numbers.
    return uint32_t(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
}

// An enlarged picture (png --scale) back at 160 pixels a line: each block
// must be of one colour. False with the reason, naming the first block
// that is not.
bool shrink(const std::string &path, Pixels *pixels, std::string *reason) {
    int scale = pixels->scale;
    if (scale == 1) return true;
    if (pixels->height % scale != 0) {
        *reason = path + " is " + std::to_string(scale) + " times 160 pixels wide but its " +
                  std::to_string(pixels->height) + " lines are not whole blocks of " +
                  std::to_string(scale) + ": scale it to 160 pixels wide first";
        return false;
    }
    // Built apart and moved over *pixels only when every block has passed, so a failure leaves the
    // caller's image as it was. Its scale stays at the default 1, which is right for the result.
    Pixels small;
    small.width = PICTURE_WIDTH;
    small.height = pixels->height / scale;
    small.rgb.resize(size_t(small.width) * size_t(small.height) * 3);
    for (int y = 0; y < pixels->height; ++y)
        for (int x = 0; x < pixels->width; ++x) {
            const uint8_t *rgb = &pixels->rgb[3 * (size_t(y) * size_t(pixels->width) + size_t(x))];
            uint8_t *block =
                &small.rgb[3 * (size_t(y / scale) * size_t(small.width) + size_t(x / scale))];
            // Going line by line, the top left pixel of a block is met before its others, so it
            // sets the colour they are compared with. At scale 2, pixel (3, 1) is compared with
            // what (2, 0) stored in small pixel (1, 0).
            if (x % scale == 0 && y % scale == 0)
                std::memcpy(block, rgb, 3);
            else if (colour_key(block) != colour_key(rgb)) {
                *reason =
                    path + " is " + std::to_string(scale) + " times 160 pixels wide but its " +
                    std::to_string(scale) + " x " + std::to_string(scale) + " block at (" +
                    std::to_string(x / scale * scale) + ", " + std::to_string(y / scale * scale) +
                    ") is not one colour: scale it to 160 pixels wide first";
                return false;
            }
        }
    *pixels = std::move(small);
    return true;
}

// A built-in palette holding every colour of the image, if there is one:
// then each colour is its shade there, whatever its luminance.
const Palette *palette_of(const std::set<uint32_t> &colours, std::vector<Palette> &palettes) {
    for (const Palette &palette : palettes) {
        size_t found = 0;
        for (uint32_t colour : colours)
            for (const auto &entry : palette.colours)
                if (colour_key(entry) == colour) {
                    // Leaving the inner loop at the first match counts a colour once, even if the
                    // palette has it twice; otherwise found could not be compared with the set's
                    // size.
                    ++found;
                    break;
                }
        // The image may use fewer colours than the palette has, and the first palette that fits
        // wins. The pointer leads into the caller's vector, which must outlive its use.
        if (found == colours.size()) return &palette;
    }
    return nullptr;
}

// The 4 x 4 threshold pattern of ordered dithering, in sixteenths.
constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

Picture to_shades(const Pixels &pixels, Dither dither, const Palette *palette) {
    Picture picture;
    picture.lines = pixels.height;
    picture.shades.resize(size_t(pixels.width) * size_t(pixels.height));
    // Floyd and Steinberg's error diffusion: this line's and the next's.
    std::vector<double> error(size_t(pixels.width) + 2), next(size_t(pixels.width) + 2);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            size_t i = size_t(y) * size_t(pixels.width) + size_t(x);
            const uint8_t *rgb = &pixels.rgb[3 * i];
            uint8_t shade = 0;
            double darkness = darkness_of(rgb);
            // A palette overrides the dither choice. The search has no end test: it relies on
            // palette_of having found every colour of the image in this palette.
            if (palette != nullptr) {
                while (colour_key(palette->colours[shade]) != colour_key(rgb)) ++shade;
            } else if (dither == Dither::ordered) {
                // Thresholds run from 0.03 to 0.97, so an exact shade is never moved: 1.0 stays 1
                // in every cell. A darkness of 1.5 becomes 2 in the 8 cells whose threshold is at
                // least 0.5, and 1 in the others.
                double threshold = (BAYER[y % 4][x % 4] + 0.5) / 16;
                shade = uint8_t(std::min(int(darkness + threshold), SHADES - 1));
            } else if (dither == Dither::diffusion) {
                // Pixel x has its error at index x + 1. The spare entry at each end takes what
                // spills over the edges, so no bounds test is needed.
                double wanted = darkness + error[size_t(x) + 1];
                shade = nearest_shade(wanted);
                // The four parts add up to the whole remainder: 1.4 becomes shade 1 and leaves
                // 0.4, of which 0.175 goes right and 0.075, 0.125 and 0.025 go to the line below.
                double left = wanted - shade;
                error[size_t(x) + 2] += left * 7 / 16;
                next[size_t(x)] += left * 3 / 16;
                next[size_t(x) + 1] += left * 5 / 16;
                next[size_t(x) + 2] += left * 1 / 16;
            } else {
                // Also reached with Dither::refuse, when the image has no more greys than there
                // are shades.
                shade = nearest_shade(darkness);
            }
            picture.shades[i] = shade;
        }
        // What was gathered for the next line becomes current, and the used buffer is cleared to
        // gather for the line after it.
        error.swap(next);
        std::fill(next.begin(), next.end(), 0.0);
    }
    return picture;
}

} // namespace

bool read_png_picture(const std::string &path, Dither dither, Picture *picture,
                      std::string *reason) {
    Pixels pixels;
    if (!read_png(path, &pixels, reason) || !shrink(path, &pixels, reason)) return false;
    // Palettes are matched by exact colour, but the limit on shades counts grey levels, so
    // different colours of equal luminance count once.
    std::set<uint32_t> colours, greys;
    for (size_t i = 0; i < pixels.rgb.size(); i += 3) {
        colours.insert(colour_key(&pixels.rgb[i]));
        greys.insert(uint32_t(luminance(&pixels.rgb[i])));
    }
    // Kept in a local until to_shades has run, because palette points into it.
    std::vector<Palette> palettes = fixed_palettes();
    const Palette *palette = palette_of(colours, palettes);
    if (palette == nullptr && greys.size() > SHADES && dither == Dither::refuse) {
        *reason = path + " has " + counted(long(greys.size()), "shade") + ", more than the " +
                  std::to_string(SHADES) +
                  " a picture holds: say how with --dither none|nearest|ordered|diffusion";
        return false;
    }
    *picture = to_shades(pixels, dither, palette);
    return true;
}

int command_import(const Arguments &arguments) {
    if (arguments.words.size() != 2) {
        tool_error("import: FILE.png SLOT (see pixor-album --help)");
        return EXIT_USAGE;
    }
    const std::string &path = arguments.words[0];
    int slot;
    if (!parse_slot(arguments.words[1], &slot)) {
        tool_error("import: '%s' is not a slot (0-39)", arguments.words[1].c_str());
        return EXIT_USAGE;
    }
    Dither dither;
    if (!dither_option("import", arguments, &dither)) return EXIT_USAGE;
    Picture picture;
    std::string reason;
    if (!read_png_picture(path, dither, &picture, &reason)) {
        tool_error("import: %s", reason.c_str());
        return EXIT_FAILED;
    }
    if (!read_album(&reason)) {
        tool_error("import: %s", reason.c_str());
        return EXIT_FAILED;
    }
    if (!may_store("import", slot, arguments)) return EXIT_FAILED;
    // Only a message: the picture itself is not extended here. The sum rounds the line count up to
    // a multiple of TILE_LINES.
    if (picture.lines % TILE_LINES != 0)
        tool_note("import: %s, filled with paper to %d (whole tile rows)",
                  counted(picture.lines, "line").c_str(),
                  (picture.lines + TILE_LINES - 1) / TILE_LINES * TILE_LINES);
    AlbumChange change;
    // If begin fails, store_picture is not tried, and reason comes from whichever of the two
    // failed.
    if (!change.begin(&reason) || !store_picture(slot, picture, &reason)) {
        tool_error("import: slot %d unchanged: %s", slot, reason.c_str());
        return EXIT_FAILED;
    }
    // The count is taken from the slot's entry after storing, not from picture.lines.
    tool_note("slot %d: %s, from %s", slot, counted(whole_lines(album[slot].size), "line").c_str(),
              path.c_str());
    return EXIT_DONE;
}
