// SPDX-License-Identifier: GPL-3.0-or-later
// The album's slots: reading the album, and a new picture for a slot that
// survives a kill at any moment.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "album/tool.h"
#include "app/state.h"
#include "common/album_lock.h"
#include "common/counted.h"
#include "common/data_directories.h"
#include "common/file_system.h"
#include "export/region.h"
#include "store/album.h"

namespace {

const char ALBUM_FILE[] = "ALBUM.DAT";

// Reads the slot's file into outdata, as much as the entry's size says (at
// most what outdata holds); returns the bytes read, -1 when it cannot open.
long read_slot_file(const char *name, unsigned size) {
    FILE *file = std::fopen(name, "rb");
    if (file == nullptr) return -1;
    size_t got = std::fread(outdata, 1, std::min<unsigned>(size, OUTDATA_SIZE), file);
    std::fclose(file);
    return long(got);
}

// True when the file name holds exactly the first picture_size bytes of
// outdata (and perhaps the rest of the last tile after them).
bool holds_picture(const char *name) {
    FILE *file = std::fopen(name, "rb");
    if (file == nullptr) return false;
    std::vector<uint8_t> bytes(size_t(picture_size) + 1);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return got >= size_t(picture_size) &&
           std::memcmp(bytes.data(), outdata, size_t(picture_size)) == 0;
}

// True when "ALBUM.DAT" reads back as album[] holds it.
bool holds_album() {
    AlbumEntry written[ALBUM_SLOTS];
    std::memcpy(written, album, sizeof written);
    bool read = load_album();
    bool same = read && std::memcmp(written, album, sizeof written) == 0;
    std::memcpy(album, written, sizeof written);
    return same;
}

// The picture in outdata as slot's file under the name, then the album
// naming it; false, with the reason, when either did not reach the disk.
bool write_slot(int slot, const char *name, std::string *reason) {
    std::snprintf(album[slot].name, ALBUM_NAME_SIZE, "%s", name);
    save_picture(int16_t(slot));
    if (!holds_picture(name)) {
        *reason = std::string("cannot write ") + name;
        return false;
    }
    save_album();
    if (!holds_album()) {
        *reason = std::string("cannot write ") + ALBUM_FILE;
        return false;
    }
    return true;
}

} // namespace

bool parse_slot(const std::string &text, int *slot) {
    if (text.empty() || text.size() > 2 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *slot = std::atoi(text.c_str());
    return *slot < ALBUM_SLOTS;
}

bool read_album(std::string *reason) {
    if (path_status(ALBUM_FILE).kind == PathKind::missing) return true; // the blank album
    if (load_album()) return true;
    *reason = std::string("cannot open ") + ALBUM_FILE + " for reading and writing";
    return false;
}

bool read_existing_album(std::string *reason) {
    PathKind kind = path_status(ALBUM_FILE).kind;
    if (kind == PathKind::missing || kind == PathKind::unknown) {
        *reason = std::string("no album here (") + ALBUM_FILE +
                  " not found): -C DIR names the album's directory (pixor --user-album keeps "
                  "it in " +
                  USER_ALBUM_PLACE + ")";
        return false;
    }
    return read_album(reason);
}

bool slot_taken(int slot, const Arguments &arguments) {
    return album[slot].size != 0 && arguments.option("replace") == nullptr;
}

bool may_store(const char *command, int slot, const Arguments &arguments) {
    if (!slot_taken(slot, arguments)) return true;
    tool_error("%s: slot %d holds a picture: --replace replaces it, or choose an empty slot "
               "(pixor-album list shows them)",
               command, slot);
    return false;
}

bool is_directory(const std::string &path, std::string *reason) {
    PathStatus status = path_status(path);
    if (status.kind == PathKind::missing || status.kind == PathKind::unknown)
        *reason = path + ": " + status.error;
    else if (status.kind != PathKind::directory)
        *reason = path + ": not a directory";
    else
        return true;
    return false;
}

// Every step replaces one file whole, and the album names a file that holds
// the slot's whole picture after each of them: the new picture goes first to
// a file of its own ("GBPICnnn.NEW"), the album names it, then the picture
// takes its usual name and the album names that.
bool store_picture(int slot, const Picture &picture, std::string *reason) {
    AlbumEntry before[ALBUM_SLOTS];
    std::memcpy(before, album, sizeof before);
    // The names SAVE gives the slot's file, and the staging one beside it.
    set_album_entry(int16_t(slot), 0);
    char final_name[ALBUM_NAME_SIZE], staging[ALBUM_NAME_SIZE];
    std::memcpy(final_name, album[slot].name, ALBUM_NAME_SIZE);
    std::snprintf(staging, sizeof staging, "%.8s%s", final_name, STAGING_EXTENSION);
    album[slot] = before[slot];

    // An import stopped after the album named its file finishes first, so
    // that the staging file may be written again.
    bool ok = true;
    if (std::strncmp(before[slot].name, staging, ALBUM_NAME_SIZE) == 0) {
        ok = load_picture(int16_t(slot)) && write_slot(slot, final_name, reason);
        if (!ok && reason->empty()) *reason = std::string("cannot read ") + staging;
    }
    if (ok) {
        picture_to_outdata(picture);
        album[slot].size = uint16_t(picture_size);
        ok = write_slot(slot, staging, reason) && write_slot(slot, final_name, reason);
    }
    if (!ok) {
        // The album on disk names the old picture or the new one, whole.
        if (!load_album()) std::memcpy(album, before, sizeof before);
        if (std::strncmp(album[slot].name, staging, ALBUM_NAME_SIZE) != 0) std::remove(staging);
        return false;
    }
    std::remove(staging);
    return true;
}

bool read_slot_picture(const char *command, int slot, Picture *picture, bool *whole) {
    const AlbumEntry &entry = album[slot];
    char file[ALBUM_NAME_SIZE + 1] = {};
    std::snprintf(file, sizeof file, "%.*s", ALBUM_NAME_SIZE, entry.name);
    long got = file[0] != '\0' ? read_slot_file(file, entry.size) : -1;
    if (got < 0) {
        tool_error("%s: slot %d: cannot read %s: %s", command, slot,
                   file[0] ? file : "(no file name)",
                   file[0] ? std::strerror(errno) : "the album names no file");
        return false;
    }
    *whole = unsigned(got) >= std::min<unsigned>(entry.size, OUTDATA_SIZE);
    int lines = whole_lines(unsigned(got));
    if (!*whole)
        tool_error("%s: slot %d: %s holds %ld of its %s: %s used", command, slot, file, got,
                   counted(entry.size, "byte").c_str(), counted(lines, "line").c_str());
    else if (lines != whole_lines(entry.size) || entry.size % TILE_ROW_BYTES != 0) {
        unsigned rest = entry.size % TILE_ROW_BYTES;
        tool_error("%s: slot %d: the last %s not a whole tile row: %s used", command, slot,
                   rest == 1 ? "byte is" : (counted(rest, "byte") + " are").c_str(),
                   counted(lines, "line").c_str());
    }
    if (lines == 0) {
        tool_error("%s: slot %d: less than one tile row, skipped", command, slot);
        return false;
    }
    *picture = picture_from_outdata(lines);
    return true;
}

bool read_slot_pictures(const char *command, const std::vector<int> &slots, const char *empty,
                        std::vector<Picture> *pictures) {
    pictures->assign(ALBUM_SLOTS, Picture());
    bool read[ALBUM_SLOTS] = {}, all_whole = true;
    for (int slot : slots) {
        if (read[slot]) continue;
        read[slot] = true;
        bool whole = true;
        if (album[slot].size == 0)
            tool_note("%s: slot %d is empty, %s", command, slot, empty);
        else if (!read_slot_picture(command, slot, &(*pictures)[size_t(slot)], &whole) || !whole)
            all_whole = false;
    }
    return all_whole;
}

int nothing_written(const char *command, bool all) {
    tool_error("%s: no pictures in %s, nothing written", command,
               all ? "the album" : "the slots given");
    return EXIT_FAILED;
}

bool AlbumChange::begin(std::string *reason, int wait_ms) {
    AlbumLockResult result = take_album_lock(ALBUM_FILE, wait_ms, &lock);
    if (result == ALBUM_LOCK_BUSY) {
        *reason = "another program is writing this album";
        return false;
    }
    refresh_album();
    // Without a lock another writer's temporary files may be in use.
    if (result == ALBUM_LOCK_TAKEN) remove_album_leftovers();
    return true;
}

AlbumChange::~AlbumChange() {
    if (lock >= 0) release_album_lock(lock);
}
