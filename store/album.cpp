// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/album.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/state.h"
#include "machine/console.h"
#include "machine/files.h"

static const char ALBUM_FILE[] = "ALBUM.DAT";
static const char FALLBACK_FILE[] = "GBPIC999.DAT";
// The picture files SAVE names (set_album_entry).
static const char PICTURE_FILES[] = "GBPIC???.DAT";
constexpr int ENTRY_FILE_BYTES = 2 + ALBUM_NAME_SIZE;
constexpr int ALBUM_FILE_BYTES = 2 + ALBUM_SLOTS * ENTRY_FILE_BYTES;

// The table as "ALBUM.DAT" held it when this program last read or wrote
// it, and the file's stamp just before: what another program changed since
// shows against them.
static AlbumEntry album_known[ALBUM_SLOTS];
static FileStamp album_known_stamp;
// The album's lock while this program changes the album.
static int album_lock_handle = -1;

static bool is_slot(int16_t slot) {
    return slot >= 0 && slot < ALBUM_SLOTS;
}

// Sizes count as unsigned 16-bit, so a negative picture_size is a huge one;
// anything beyond outdata is cut to its 32000 bytes (a multiple of 16).
static unsigned picture_bytes(uint16_t size) {
    return std::min<unsigned>(size, OUTDATA_SIZE);
}

static unsigned whole_tiles(unsigned bytes) {
    return (bytes + TILE_BYTES - 1) / TILE_BYTES * TILE_BYTES;
}

// Names come from "ALBUM.DAT", which anyone may have written: only a plain
// name in the current directory is opened.
static bool is_plain_file_name(const char *name) {
    size_t length = strnlen(name, ALBUM_NAME_SIZE);
    if (length == 0 || length == ALBUM_NAME_SIZE) return false;
    if (std::strpbrk(name, "/\\:") != nullptr) return false;
    if (std::strstr(name, "..") != nullptr) return false;
    return std::strcmp(name, ".") != 0;
}

// Read only: a read-only file the user keeps still loads. Only a regular file
// of the directory counts as present, so a pipe or device never blocks a
// load, and a symbolic link planted here cannot show a file from elsewhere.
static FILE *open_existing(const char *name) {
    return open_regular_file(name, false);
}

void set_album_entry(int16_t slot, uint16_t size) {
    if (!is_slot(slot)) return;
    char name[32];
    std::snprintf(name, sizeof name, "%s%03i%s", "GBPIC", slot, ".DAT");
    std::memcpy(album[slot].name, name, ALBUM_NAME_SIZE);
    album[slot].size = size;
}

void save_picture(int16_t slot) {
    if (!is_slot(slot)) return;
    const char *name = album[slot].name;
    if (!is_plain_file_name(name)) {
        console_error("pixor: cannot write %.13s: not a plain file name\n", name);
        return;
    }
    FileReplacement file;
    if (!replace_begin(&file, name, "w+b")) return;
    unsigned length = whole_tiles(picture_bytes(uint16_t(picture_size)));
    std::fwrite(outdata, 1, length, file.stream);
    replace_commit(&file);
}

bool load_picture(int16_t slot) {
    if (!is_slot(slot)) return false;
    const AlbumEntry &entry = album[slot];
    FILE *file = is_plain_file_name(entry.name) ? open_existing(entry.name) : nullptr;
    unsigned size = picture_bytes(entry.size);
    if (file == nullptr) {
        file = open_existing(FALLBACK_FILE);
        size = SCREEN_PICTURE_BYTES;
    }
    if (file == nullptr) return false;
    unsigned length = whole_tiles(size);
    // The album's size rules even when the file's length disagrees (a SAVE
    // cut off between the picture and the album leaves exactly that): the
    // length cannot tell a stale size from a file named by hand.
    // What a short file (the fallback too) does not hold reads as colour 0.
    size_t got = std::fread(outdata, 1, length, file);
    std::memset(outdata + got, 0, length - got);
    std::fclose(file);
    picture_size = int16_t(size);
    return true;
}

void save_album() {
    album_count = ALBUM_SLOTS;
    uint8_t bytes[ALBUM_FILE_BYTES];
    bytes[0] = uint8_t(album_count);
    bytes[1] = uint8_t(album_count >> 8);
    for (int k = 0; k < ALBUM_SLOTS; ++k) {
        uint8_t *record = bytes + 2 + k * ENTRY_FILE_BYTES;
        record[0] = uint8_t(album[k].size);
        record[1] = uint8_t(album[k].size >> 8);
        std::memcpy(record + 2, album[k].name, ALBUM_NAME_SIZE);
    }
    FileReplacement file;
    if (!replace_begin(&file, ALBUM_FILE, "w+b")) return;
    std::fwrite(bytes, 1, sizeof bytes, file.stream);
    if (!replace_commit(&file)) return;
    std::memcpy(album_known, album, sizeof album_known);
    album_known_stamp = file_stamp(ALBUM_FILE);
}

// Reads "ALBUM.DAT" into table and *count, as load_album does.
static bool read_album_file(AlbumEntry *table, int16_t *count) {
    FILE *file = open_existing(ALBUM_FILE);
    if (file == nullptr) return false;
    uint8_t count_bytes[2];
    *count = 0; // a file without a whole count holds no entries
    if (std::fread(count_bytes, 1, 2, file) == 2)
        *count = int16_t(count_bytes[0] | count_bytes[1] << 8);
    int entries = std::clamp<int>(*count, 0, ALBUM_SLOTS);
    // Entries are taken whole: one cut short by the end of the file, and all
    // after it, keep what they held.
    for (int k = 0; k < entries; ++k) {
        uint8_t record[ENTRY_FILE_BYTES];
        if (std::fread(record, 1, sizeof record, file) != sizeof record) break;
        table[k].size = uint16_t(record[0] | record[1] << 8);
        std::memcpy(table[k].name, record + 2, ALBUM_NAME_SIZE);
    }
    std::fclose(file);
    return true;
}

static bool same_entry(const AlbumEntry &a, const AlbumEntry &b) {
    return a.size == b.size && std::memcmp(a.name, b.name, ALBUM_NAME_SIZE) == 0;
}

bool load_album() {
    // Stamped before the read: a change in between shows as one more.
    FileStamp stamp = file_stamp(ALBUM_FILE);
    if (!read_album_file(album, &album_count)) return false;
    std::memcpy(album_known, album, sizeof album_known);
    album_known_stamp = stamp;
    return true;
}

bool album_changed_on_disk() {
    return !(file_stamp(ALBUM_FILE) == album_known_stamp);
}

void refresh_album() {
    FileStamp stamp = file_stamp(ALBUM_FILE);
    AlbumEntry on_disk[ALBUM_SLOTS];
    std::memcpy(on_disk, album_known, sizeof on_disk);
    int16_t count;
    album_known_stamp = stamp;
    if (!read_album_file(on_disk, &count)) return; // the table stays as it is
    for (int k = 0; k < ALBUM_SLOTS; ++k)
        if (!same_entry(on_disk[k], album_known[k])) album[k] = on_disk[k];
    album_count = count;
    std::memcpy(album_known, on_disk, sizeof album_known);
}

static bool named_by_album(const char *name) {
    for (int k = 0; k < ALBUM_SLOTS; ++k)
        if (std::strncmp(album[k].name, name, ALBUM_NAME_SIZE) == 0 ||
            std::strncmp(album_known[k].name, name, ALBUM_NAME_SIZE) == 0)
            return true;
    return false;
}

void remove_album_leftovers() {
    std::string staged = std::string("GBPIC???") + STAGING_EXTENSION;
    const char *patterns[] = {ALBUM_FILE, PICTURE_FILES, staged.c_str(), nullptr};
    file_replace_remove_leftovers(patterns);
    file_remove_staged(staged.c_str(), named_by_album);
}

bool lock_album() {
    FileLockResult result = lock_file(ALBUM_FILE, &album_lock_handle);
    if (result == FILE_LOCK_BUSY) {
        console_error("pixor: cannot write %s: another program is writing this album\n",
                      ALBUM_FILE);
        return false;
    }
    refresh_album();
    // Without a lock another writer's temporary files may be in use.
    if (result == FILE_LOCK_TAKEN) remove_album_leftovers();
    return true;
}

void unlock_album() {
    if (album_lock_handle >= 0) unlock_file(album_lock_handle);
    album_lock_handle = -1;
}
