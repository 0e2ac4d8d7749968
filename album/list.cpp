// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album list: the slots that hold a picture.
#include <cstdio>

#include "album/tool.h"
#include "app/state.h"
#include "common/counted.h"
#include "common/file_system.h"

// Prints a table row for each album slot whose size is not zero, comparing the size in the entry
// with the file it names.
int command_list(const Arguments &arguments) {
    if (!arguments.words.empty()) {
        tool_error("list: takes no arguments (see pixor-album --help)");
        return EXIT_USAGE;
    }
    std::string reason;
    if (!read_existing_album(&reason)) {
        tool_error("list: %s", reason.c_str());
        return EXIT_FAILED;
    }
    std::printf("slot  bytes  lines  file           picture\n");
    int pictures = 0;
    for (int slot = 0; slot < ALBUM_SLOTS; ++slot) {
        const AlbumEntry &entry = album[slot];
        if (entry.size == 0) continue;
        ++pictures;
        // The extra byte holds the terminator, and the precision below stops the copy at
        // ALBUM_NAME_SIZE, so a name filling its whole field is still read within bounds.
        char name[ALBUM_NAME_SIZE + 1] = {};
        std::snprintf(name, sizeof name, "%.*s", ALBUM_NAME_SIZE, entry.name);
        std::string state = "whole";
        // Asked even for an empty name, but the test for that comes first and decides the text.
        PathStatus file = path_status(name);
        if (name[0] == '\0')
            state = "no file named";
        else if (file.kind == PathKind::missing || file.kind == PathKind::unknown)
            state = "missing";
        else if (file.kind != PathKind::file)
            state = "not a file";
        else if (file.size < entry.size)
            state = "short: " + counted(file.size, "byte");
        // The size remarks are added whatever the file's state, so a row can read "missing, ends
        // inside a tile row".
        if (entry.size % TILE_ROW_BYTES != 0) state += ", ends inside a tile row";
        if (entry.size > OUTDATA_SIZE) state += ", too large: PIXOR reads 32000 bytes";
        std::printf("%4d  %5u  %5d  %-13s  %s\n", slot, unsigned(entry.size),
                    whole_lines(entry.size), name, state.c_str());
    }
    if (pictures == 0) std::printf("(no pictures)\n");
    return EXIT_DONE;
}
