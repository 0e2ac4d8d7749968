// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album png: slots as PNG files.
#include <algorithm>
#include <cstdio>

#include "album/tool.h"
#include "app/state.h"
#include "export/region.h"

namespace {

// Writes one slot's picture; false when it could not.
bool export_slot(int slot, const Picture &picture, const Palette &palette, int scale,
                 const Look &look, const std::string &out) {
    char name[EXPORT_NAME_SIZE];
    export_file_name(name, int16_t(slot), ".png");
    // No --out gives the bare name, hence the current directory; "-" is passed on as it is, for
    // standard output.
    std::string path = out.empty() ? name : out == "-" ? out : out + "/" + name;
    std::string title = "PIXOR album slot " + std::to_string(slot);
    std::string number = std::to_string(slot);
    char file[ALBUM_NAME_SIZE + 1] = {};
    // The precision stops the copy at ALBUM_NAME_SIZE, so a name that fills its whole field needs
    // no terminating zero; the extra byte of file holds one.
    std::snprintf(file, sizeof file, "%.*s", ALBUM_NAME_SIZE, album[slot].name);
    std::vector<PngText> texts = {{"Title", title.c_str()},
                                  {"Slot", number.c_str()},
                                  {"Source", file},
                                  {"Palette", palette.name.c_str()},
                                  {"Software", "pixor-album"}};
    std::string reason;
    if (!write_picture_png(path, picture, palette, scale, texts, &reason, look)) {
        tool_error("png: slot %d: %s", slot, reason.c_str());
        return false;
    }
    tool_note("%s: slot %d, %d x %d", path.c_str(), slot, PICTURE_WIDTH * scale,
              picture.lines * scale);
    return true;
}

} // namespace

// The arguments are checked before the album is read, so bad usage costs no reading and writes no
// picture.
int command_png(const Arguments &arguments) {
    std::vector<int> slots;
    bool all;
    if (!parse_slots("png", arguments.words, true, &slots, &all)) return EXIT_USAGE;
    int scale, status = EXIT_USAGE;
    if (!scale_option("png", arguments, &scale)) return EXIT_USAGE;
    Palette palette;
    // status goes in as EXIT_USAGE and palette_option can change it, since a palette can also fail
    // for a reason other than bad usage.
    if (!palette_option("png", arguments, &palette, &status)) return status;
    Look look;
    // Comes after scale and palette because it takes both by pointer and can adjust them.
    if (!look_option("png", arguments, &palette, &scale, &look)) return EXIT_USAGE;
    std::string out;
    if (const std::string *text = arguments.option("out")) {
        out = *text;
        // "-": the one slot's PNG on standard output.
        if (out == "-" && (all || slots.size() != 1)) {
            tool_error("png: --out - writes one slot: name one");
            return EXIT_USAGE;
        }
        if (out == "-" && !take_standard_output("png")) return EXIT_FAILED;
    }
    if (!read_album_slots("png", all, &slots)) return EXIT_FAILED;
    // A slot named twice is one file, written once.
    std::vector<int> named;
    // The order of first naming is kept: 3 1 3 becomes 3 1.
    for (int slot : slots)
        if (std::find(named.begin(), named.end(), slot) == named.end()) named.push_back(slot);
    std::vector<Picture> pictures;
    // pictures is indexed by slot number, not by place in named, and zero lines mark a slot with
    // nothing to write. A failed read makes the status EXIT_FAILED, yet the pictures that were
    // read are still written.
    status = read_slot_pictures("png", named, "skipped", &pictures) ? EXIT_DONE : EXIT_FAILED;
    auto has_picture = [&](int slot) { return pictures[size_t(slot)].lines != 0; };
    if (std::none_of(named.begin(), named.end(), has_picture)) return nothing_written("png", all);
    std::string reason;
    // Made only once there is a picture to write, so a run over empty slots leaves no new
    // directory behind.
    if (!out.empty() && out != "-" && !ensure_out_directory(out, &reason)) {
        tool_error("png: --out %s", reason.c_str());
        return EXIT_FAILED;
    }
    // One slot that cannot be written does not stop those after it; it only turns the final status
    // into a failure.
    for (int slot : named)
        if (has_picture(slot) &&
            !export_slot(slot, pictures[size_t(slot)], palette, scale, look, out))
            status = EXIT_FAILED;
    return status;
}
