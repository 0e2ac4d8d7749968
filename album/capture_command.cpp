// pixor-album capture: the pictures a link session printed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "album/tool.h"
#include "app/state.h"
#include "common/capture.h"
#include "common/printer_packet.h"

namespace {

// Games that send the palette byte 0 mean the usual one, not blank paper.
constexpr uint8_t USUAL_PALETTE = 0xE4;

// A stretch of paper: one or more prints, with or without their feeds.
struct Sheet {
    Picture picture;
    std::vector<int> prints; // from 1
    std::string margins, palettes;
};

void add_lines(Picture *picture, int lines, const uint8_t *shades) {
    size_t start = picture->shades.size();
    picture->shades.resize(start + size_t(lines) * PICTURE_WIDTH, 0);
    if (shades != nullptr)
        std::memcpy(&picture->shades[start], shades, size_t(lines) * PICTURE_WIDTH);
    picture->lines += lines;
}

// The print's picture as the paper shows it: every tile row received (the
// last one filled up with colour 0), colours through the palette byte.
Picture printed(const CapturePrint &print) {
    int tile_rows = int((print.tiles.size() + TILE_ROW_BYTES - 1) / TILE_ROW_BYTES);
    std::memset(outdata, 0, size_t(tile_rows) * TILE_ROW_BYTES);
    if (!print.tiles.empty()) std::memcpy(outdata, print.tiles.data(), print.tiles.size());
    Picture picture = picture_from_outdata(tile_rows * TILE_LINES);
    uint8_t palette = print.palette != 0 ? print.palette : USUAL_PALETTE;
    for (uint8_t &shade : picture.shades) shade = uint8_t((palette >> (2 * shade)) & 3);
    return picture;
}

std::string hex_byte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", unsigned(value));
    return text;
}

// One sheet for the session, margins as blank paper; or with split a sheet
// for each stretch between feeds, the feeds left out.
std::vector<Sheet> sheets_of(const CaptureSession &session, bool split) {
    std::vector<Sheet> sheets(1);
    for (size_t n = 0; n < session.prints.size(); ++n) {
        const CapturePrint &print = session.prints[n];
        int top = (print.margins >> 4) * MARGIN_LINES,
            bottom = (print.margins & 0x0F) * MARGIN_LINES;
        if (split && top != 0 && sheets.back().picture.lines != 0) sheets.emplace_back();
        Sheet &sheet = sheets.back();
        if (!split) add_lines(&sheet.picture, top, nullptr);
        Picture picture = printed(print);
        add_lines(&sheet.picture, picture.lines, picture.shades.data());
        if (!split) add_lines(&sheet.picture, bottom, nullptr);
        sheet.prints.push_back(int(n + 1));
        std::string space = sheet.margins.empty() ? "" : " ";
        sheet.margins += space + hex_byte(print.margins);
        sheet.palettes += space + hex_byte(print.palette);
        if (split && bottom != 0 && sheet.picture.lines != 0) sheets.emplace_back();
    }
    std::vector<Sheet> kept;
    for (Sheet &sheet : sheets)
        if (sheet.picture.lines != 0) kept.push_back(std::move(sheet));
    return kept;
}

// The file name without its directory and last extension, and its directory.
void split_path(const std::string &path, std::string *directory, std::string *base) {
    size_t slash = path.rfind('/');
    *directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    *base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = base->rfind('.');
    if (dot != std::string::npos && dot != 0) base->erase(dot);
}

} // namespace

int command_capture(const Arguments &arguments) {
    if (arguments.words.size() != 1) {
        tool_error("capture: FILE (see pixor-album --help)");
        return EXIT_USAGE;
    }
    const std::string &path = arguments.words[0];
    bool split = arguments.option("split") != nullptr;
    Palette palette = grey_palette();
    std::string reason;
    const std::string *palette_text = arguments.option("palette");
    bool game = palette_text == nullptr || same_name(*palette_text, "game");
    if (!game && !find_palette(*palette_text, &palette, &reason)) {
        tool_error("capture: %s", reason.c_str());
        return palette_is_screen(*palette_text) ? EXIT_FAILED : EXIT_USAGE;
    }
    int scale;
    if (!scale_option("capture", arguments, &scale)) return EXIT_USAGE;
    int first_slot = -1;
    if (const std::string *text = arguments.option("to-album")) {
        if (!parse_slot(*text, &first_slot)) {
            tool_error("capture: --to-album '%s' is not a slot (0-39)", text->c_str());
            return EXIT_USAGE;
        }
        if (!game || arguments.option("out") != nullptr || arguments.option("scale") != nullptr) {
            tool_error("capture: --to-album stores shades: no --palette, --scale or --out with it");
            return EXIT_USAGE;
        }
    }
    std::string directory, base;
    split_path(path, &directory, &base);
    // Standard input's pictures are capture-1.png, ... here.
    if (path == "-") base = "capture";
    if (const std::string *text = arguments.option("out")) {
        if (!ensure_out_directory(*text, &reason)) {
            tool_error("capture: --out %s", reason.c_str());
            return EXIT_FAILED;
        }
        directory = *text + "/";
    }

    std::ifstream file(input_path(path), std::ios::binary);
    std::ostringstream text;
    if (file) text << file.rdbuf();
    if (!file || file.bad()) {
        tool_error("capture: cannot read %s: %s", path.c_str(), std::strerror(errno));
        return EXIT_FAILED;
    }
    CaptureSession session = read_capture(text.str());
    for (const CaptureProblem &problem : session.problems)
        tool_error("capture: %s:%d: %s", path.c_str(), problem.line, problem.text.c_str());
    std::vector<Sheet> sheets = sheets_of(session, split);
    if (sheets.empty()) {
        tool_error("capture: %s: nothing was printed", path.c_str());
        return EXIT_FAILED;
    }

    if (first_slot >= 0) {
        if (first_slot + int(sheets.size()) > ALBUM_SLOTS) {
            tool_error("capture: %zu pictures from slot %d on: the album ends at slot %d",
                       sheets.size(), first_slot, ALBUM_SLOTS - 1);
            return EXIT_FAILED;
        }
        for (size_t n = 0; n < sheets.size(); ++n)
            if (sheets[n].picture.lines > OUTDATA_SIZE / TILE_ROW_BYTES * TILE_LINES) {
                tool_error(
                    "capture: picture %zu has %d lines, more than a slot holds (try --split)",
                    n + 1, sheets[n].picture.lines);
                return EXIT_FAILED;
            }
        if (!read_album(&reason)) {
            tool_error("capture: %s", reason.c_str());
            return EXIT_FAILED;
        }
        for (size_t n = 0; n < sheets.size(); ++n)
            if (!may_store(first_slot + int(n), arguments)) return EXIT_FAILED;
        for (size_t n = 0; n < sheets.size(); ++n) {
            int slot = first_slot + int(n);
            if (!store_picture(slot, sheets[n].picture, &reason)) {
                tool_error("capture: slot %d unchanged: %s", slot, reason.c_str());
                return EXIT_FAILED;
            }
            tool_note("slot %d: %d lines, print %s", slot, sheets[n].picture.lines,
                      numbers_text(sheets[n].prints).c_str());
        }
        return EXIT_DONE;
    }

    int status = EXIT_DONE;
    for (size_t n = 0; n < sheets.size(); ++n) {
        const Sheet &sheet = sheets[n];
        std::string name = directory + base + "-" + std::to_string(n + 1) + ".png";
        std::string title =
            base + " " + std::to_string(n + 1) + " of " + std::to_string(sheets.size());
        std::string prints = numbers_text(sheet.prints);
        std::vector<PngText> texts = {{"Title", title.c_str()},
                                      {"Source", path.c_str()},
                                      {"Prints", prints.c_str()},
                                      {"Margins", sheet.margins.c_str()},
                                      {"Palettes", sheet.palettes.c_str()},
                                      {"Colours", game ? "game" : palette.name.c_str()},
                                      {"Software", "pixor-album"}};
        if (!write_picture_png(name, sheet.picture, palette, scale, texts, &reason)) {
            tool_error("capture: %s", reason.c_str());
            status = EXIT_FAILED;
            continue;
        }
        tool_note("%s: %d lines, print %s", name.c_str(), sheet.picture.lines, prints.c_str());
    }
    return status;
}
