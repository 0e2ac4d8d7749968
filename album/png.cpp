// pixor-album png: slots as PNG files.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "album/tool.h"
#include "app/state.h"
#include "export/region.h"

namespace {

// Reads the slot's file into outdata, as much as the entry's size says (at
// most what outdata holds); returns the bytes read, -1 when it cannot open.
long read_slot_file(const char *name, unsigned size) {
    FILE *file = std::fopen(name, "rb");
    if (file == nullptr) return -1;
    size_t got = std::fread(outdata, 1, std::min<unsigned>(size, OUTDATA_SIZE), file);
    std::fclose(file);
    return long(got);
}

// Writes one slot; false when it could not.
bool export_slot(int slot, const Palette &palette, int scale, const std::string &out) {
    const AlbumEntry &entry = album[slot];
    char file[ALBUM_NAME_SIZE + 1] = {};
    std::snprintf(file, sizeof file, "%.*s", ALBUM_NAME_SIZE, entry.name);
    long got = file[0] != '\0' ? read_slot_file(file, entry.size) : -1;
    if (got < 0) {
        tool_error("png: slot %d: cannot read %s: %s", slot, file[0] ? file : "(no file name)",
                   file[0] ? std::strerror(errno) : "the album names no file");
        return false;
    }
    bool whole = unsigned(got) >= std::min<unsigned>(entry.size, OUTDATA_SIZE);
    int lines = whole_lines(unsigned(got));
    if (!whole)
        tool_error("png: slot %d: %s holds %ld of its %u bytes: %d lines written", slot, file, got,
                   unsigned(entry.size), lines);
    else if (lines != whole_lines(entry.size) || entry.size % TILE_ROW_BYTES != 0)
        tool_error("png: slot %d: the last %u bytes are not a whole tile row: %d lines written",
                   slot, unsigned(entry.size % TILE_ROW_BYTES), lines);
    if (lines == 0) {
        tool_error("png: slot %d: less than one tile row, nothing written", slot);
        return false;
    }
    char name[EXPORT_NAME_SIZE];
    export_file_name(name, int16_t(slot), ".png");
    std::string path = out.empty() ? name : out == "-" ? out : out + "/" + name;
    std::string title = "PIXOR album slot " + std::to_string(slot);
    std::string number = std::to_string(slot);
    std::vector<PngText> texts = {{"Title", title.c_str()},
                                  {"Slot", number.c_str()},
                                  {"Source", file},
                                  {"Palette", palette.name.c_str()},
                                  {"Software", "pixor-album"}};
    std::string reason;
    if (!write_picture_png(path, picture_from_outdata(lines), palette, scale, texts, &reason)) {
        tool_error("png: slot %d: %s", slot, reason.c_str());
        return false;
    }
    return whole;
}

} // namespace

int command_png(const Arguments &arguments) {
    std::vector<int> slots;
    bool all = false;
    for (const std::string &word : arguments.words) {
        int slot;
        if (word == "all")
            all = true;
        else if (parse_slot(word, &slot))
            slots.push_back(slot);
        else {
            tool_error("png: '%s' is not a slot (0-39) or all", word.c_str());
            return EXIT_USAGE;
        }
    }
    if (slots.empty() && !all) {
        tool_error("png: which slots? SLOT... or all (see pixor-album --help)");
        return EXIT_USAGE;
    }
    int scale = 1;
    if (const std::string *text = arguments.option("scale"))
        if (!parse_scale("png", *text, &scale)) return EXIT_USAGE;
    Palette palette = grey_palette();
    std::string reason;
    if (const std::string *text = arguments.option("palette"))
        if (!find_palette(*text, &palette, &reason)) {
            tool_error("png: %s", reason.c_str());
            return palette_is_screen(*text) ? EXIT_FAILED : EXIT_USAGE;
        }
    std::string out;
    if (const std::string *text = arguments.option("out")) {
        out = *text;
        // "-": the one slot's PNG on standard output.
        if (out == "-" && (all || slots.size() != 1)) {
            tool_error("png: --out - writes one slot: name one");
            return EXIT_USAGE;
        }
        if (out != "-" && !ensure_out_directory(out, &reason)) {
            tool_error("png: --out %s", reason.c_str());
            return EXIT_FAILED;
        }
    }
    if (!read_existing_album(&reason)) {
        tool_error("png: %s", reason.c_str());
        return EXIT_FAILED;
    }
    if (all) {
        slots.clear();
        for (int slot = 0; slot < ALBUM_SLOTS; ++slot)
            if (album[slot].size != 0) slots.push_back(slot);
        if (slots.empty()) tool_note("png: the album holds no pictures");
    }
    int status = EXIT_DONE;
    for (int slot : slots) {
        if (album[slot].size == 0) {
            tool_note("png: slot %d is empty, skipped", slot);
            continue;
        }
        if (!export_slot(slot, palette, scale, out)) status = EXIT_FAILED;
    }
    return status;
}
