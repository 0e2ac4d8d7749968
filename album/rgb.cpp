// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album rgb: a colour picture from three shots of one scene, taken
// through red, green and blue filters.
#include <cstdio>
#include <cstdlib>

#include "album/tool.h"
#include "app/state.h"
#include "common/counted.h"

namespace {

// Merges three four-shade pictures into one colour PNG, each supplying one channel. Options are
// checked before a picture is read, so a mistyped level list costs no reading. The three words
// then fill the sources in the order red, green, blue; once their line counts agree, shades become
// bytes through the level table and the rows go to the PNG writer as the last step.
const char *const CHANNELS[3] = {"red", "green", "blue"};

// The level of each shade in a channel: the paper lets all light through.
struct Levels {
    // Indexed by shade, lightest first. The text beside it goes into the PNG, so the two defaults
    // have to be changed together.
    uint8_t level[SHADES] = {255, 170, 85, 0};
    std::string text = "255,170,85,0";
};

// "L0,L1,L2,L3", each 0-255.
bool parse_levels(const std::string &text, Levels *levels) {
    size_t at = 0;
    for (int shade = 0; shade < SHADES; ++shade) {
        // The last number takes all the rest, so a fifth one is refused: in "1,2,3,4,5" it reads
        // "4,5", and the comma fails the digit test.
        size_t end = shade < SHADES - 1 ? text.find(',', at) : text.size();
        if (end == std::string::npos) return false;
        std::string number = text.substr(at, end - at);
        if (number.empty() || number.size() > 3 ||
            number.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(number.c_str()) > 255)
            return false;
        // Levels are stored as they are read, so a failure further on leaves the earlier ones
        // changed; the caller must not use them then.
        levels->level[shade] = uint8_t(std::atoi(number.c_str()));
        at = end + 1;
    }
    levels->text = text;
    return true;
}

// A channel's picture: an album slot's, or a PNG's as import reads it.
struct Source {
    std::string name; // "slot N" or the file
    Picture picture;
};

} // namespace

int command_rgb(const Arguments &arguments) {
    if (arguments.words.size() != 3) {
        tool_error("rgb: RED GREEN BLUE, three slots or PNG files (see pixor-album --help)");
        return EXIT_USAGE;
    }
    Levels levels;
    if (const std::string *text = arguments.option("levels"))
        if (!parse_levels(*text, &levels)) {
            tool_error("rgb: --levels '%s': four levels 0-255 for shades 0-3, as 255,170,85,0",
                       text->c_str());
            return EXIT_USAGE;
        }
    Dither dither;
    // Matters to PNG sources only: a slot's picture has four shades already.
    if (!dither_option("rgb", arguments, &dither)) return EXIT_USAGE;
    std::string path, reason;
    int status;
    if (!output_file_option("rgb", arguments, &path, &status)) return status;

    Source sources[3];
    bool album_read = false;
    for (int channel = 0; channel < 3; ++channel) {
        const std::string &word = arguments.words[size_t(channel)];
        Source &source = sources[channel];
        int slot;
        // One or two digits below 40 mean a slot, anything else a file: "7" is slot 7, "40" a file
        // name, and a file called 7 has to be given as "./7".
        if (!parse_slot(word, &slot)) {
            source.name = word;
            if (!read_png_picture(word, dither, &source.picture, &reason)) {
                tool_error("rgb: %s", reason.c_str());
                return EXIT_FAILED;
            }
            continue;
        }
        source.name = "slot " + std::to_string(slot);
        // Read at the first slot word and not again, so three PNG files work without an album.
        if (!album_read && !read_existing_album(&reason)) {
            tool_error("rgb: %s", reason.c_str());
            return EXIT_FAILED;
        }
        album_read = true;
        if (album[slot].size == 0) {
            tool_error("rgb: slot %d is empty: no %s picture", slot, CHANNELS[channel]);
            return EXIT_FAILED;
        }
        bool whole;
        // A picture cut short is refused here even though its whole tile rows could be read. The
        // message is already out, and whole is looked at only after a successful read, which sets
        // it.
        if (!read_slot_picture("rgb", slot, &source.picture, &whole) || !whole) return EXIT_FAILED;
    }
    for (int channel = 1; channel < 3; ++channel)
        if (sources[channel].picture.lines != sources[0].picture.lines) {
            tool_error("rgb: the three pictures differ in size: %s has %s, %s %d",
                       sources[0].name.c_str(), counted(sources[0].picture.lines, "line").c_str(),
                       sources[channel].name.c_str(), sources[channel].picture.lines);
            return EXIT_FAILED;
        }

    int lines = sources[0].picture.lines;
    std::vector<uint8_t> pixels(size_t(lines) * PICTURE_WIDTH * 3);
    // Byte i belongs to channel i % 3 of pixel i / 3: byte 481 is green (481 % 3 = 1) of pixel
    // 160, the first pixel of the second line.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = levels.level[sources[i % 3].picture.shades[i / 3]];
    std::vector<const uint8_t *> rows;
    // These point into pixels, which must not be resized before the image is written.
    for (int y = 0; y < lines; ++y) rows.push_back(&pixels[size_t(y) * PICTURE_WIDTH * 3]);
    std::string shots = sources[0].name + ", " + sources[1].name + ", " + sources[2].name;
    std::vector<PngText> texts = {{"Title", "PIXOR colour picture"},
                                  {"Source", shots.c_str()},
                                  {"Levels", levels.text.c_str()},
                                  {"Software", "pixor-album"}};
    PngImage image;
    image.kind = PngKind::rgb;
    image.width = PICTURE_WIDTH;
    image.height = lines;
    image.rows = rows.data();
    image.texts = texts.data();
    image.text_count = int(texts.size());
    if (!write_png_file(path.c_str(), image, &reason)) {
        tool_error("rgb: %s", reason.c_str());
        return EXIT_FAILED;
    }
    tool_note("%s: %d x %d, red %s, green %s, blue %s", path.c_str(), PICTURE_WIDTH, lines,
              sources[0].name.c_str(), sources[1].name.c_str(), sources[2].name.c_str());
    return EXIT_DONE;
}
