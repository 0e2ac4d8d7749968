// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album camera: the photos in a Game Boy Camera's save, as PNGs or
// into the album.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "album/camera.h"
#include "album/tool.h"
#include "app/state.h"
#include "common/file_reading.h"
#include "export/region.h"

namespace {

// Both copies of the index carry this text, and error messages print it. The array includes the
// closing NUL, which the save comparison must leave out.
const char MAGIC[] = "Magic";
// Five bytes, without the NUL: at 0x11D0 they run to 0x11D4, directly before the check bytes at
// 0x11D5.
constexpr size_t MAGIC_BYTES = sizeof MAGIC - 1;
constexpr int PHOTO_WIDTH = CAMERA_TILE_COLUMNS * 8, PHOTO_LINES = CAMERA_TILE_ROWS * TILE_LINES;
// Where a camera's frame leaves room for the photo in a 160 x 144 screen,
// in tiles.
constexpr int PHOTO_LEFT_TILES = 2, PHOTO_TOP_TILES = 2;
constexpr int SCREEN_LINES = 144;

// A photo to write: its number (from 1; 0 for an erased one) and where its
// tiles are.
struct Photo {
    int number;
    int slot; // from 0
    // The number stored in the slot itself. It is only reported, in the list and in a PNG's text,
    // and selects no frame picture.
    int frame;
};

// The tiles as a picture: 128 x 112, or framed 160 x 144 with the photo at
// (16, 16) over frame (white paper when frame is empty). The tiles go
// into outdata where the album's picture has them.
Picture photo_picture(const uint8_t *tiles, bool framed, const Picture &frame) {
    // 144 lines are 18 tile rows. Clearing them all makes the border around the photo colour 0;
    // without it, tiles left in outdata by an earlier picture would show there.
    std::memset(outdata, 0, size_t(SCREEN_LINES / TILE_LINES) * TILE_ROW_BYTES);
    const size_t row_bytes = size_t(CAMERA_TILE_COLUMNS) * TILE_BYTES;
    // A photo's row is 16 tiles wide but a screen's is 20, so one copy of the whole block would
    // shear the picture. Row 0 lands in tile row 2 and row 13 in tile row 15, each from tile
    // column 2.
    for (int row = 0; row < CAMERA_TILE_ROWS; ++row)
        std::memcpy(outdata + (PHOTO_TOP_TILES + row) * TILE_ROW_BYTES +
                        PHOTO_LEFT_TILES * TILE_BYTES,
                    tiles + size_t(row) * row_bytes, row_bytes);
    // Only the photo's own area is read back, so the rows of this picture are 128 shades apart,
    // not PICTURE_WIDTH as in the framed ones.
    if (!framed) {
        Picture picture;
        picture.width = PHOTO_WIDTH;
        picture.lines = PHOTO_LINES;
        picture.shades.resize(size_t(PHOTO_WIDTH) * PHOTO_LINES);
        for (int y = 0; y < PHOTO_LINES; ++y)
            read_region_line(PHOTO_LEFT_TILES, PHOTO_TOP_TILES, y, PHOTO_WIDTH,
                             &picture.shades[size_t(y) * PHOTO_WIDTH]);
        return picture;
    }
    Picture picture = picture_from_outdata(SCREEN_LINES);
    // Zero lines is the mark for no frame picture, as with --border alone: the cleared border then
    // stands as it is.
    if (frame.lines == 0) return picture;
    Picture framed_picture = frame;
    int left = PHOTO_LEFT_TILES * 8, top = PHOTO_TOP_TILES * TILE_LINES;
    for (int y = top; y < top + PHOTO_LINES; ++y)
        std::copy_n(&picture.shades[size_t(y) * PICTURE_WIDTH + size_t(left)], PHOTO_WIDTH,
                    &framed_picture.shades[size_t(y) * PICTURE_WIDTH + size_t(left)]);
    return framed_picture;
}

// Save slot `slot`'s first byte: its photo's tiles.
const uint8_t *slot_tiles(const std::vector<uint8_t> &save, int slot) {
    // Slot 0 starts at 0x2000 and slot 29 at 0x1F000, its last byte being the save's last. This
    // needs a slot from 0 to 29 and a save of full length, which read_save ensures.
    return &save[CAMERA_PHOTOS_AT + size_t(slot) * CAMERA_SLOT_BYTES];
}

// An erased slot whose tiles are all one shade holds nothing worth keeping.
bool blank(const uint8_t *tiles) {
    // Unframed, since a border of colour 0 would make a photo of one darker shade look like two
    // shades. Any single shade counts as blank, not just white. This overwrites outdata, as every
    // call of photo_picture does.
    Picture picture = photo_picture(tiles, false, Picture());
    return std::all_of(picture.shades.begin(), picture.shades.end(),
                       [&](uint8_t shade) { return shade == picture.shades[0]; });
}

// Recomputes both check bytes and compares them with the stored pair, 35 bytes into the copy
// (0x11D5 - 0x11B2). The offset is relative, so the same code serves the first copy and the echo.
bool holds_index(const uint8_t *copy) {
    uint8_t sum, exclusive_or;
    camera_index_checks(copy, &sum, &exclusive_or);
    const uint8_t *checks = copy + (CAMERA_CHECK_AT - CAMERA_INDEX_AT);
    return checks[0] == sum && checks[1] == exclusive_or;
}

// The text follows the 30 slot bytes of a copy, at 0x11D0 - 0x11B2 = 30.
bool has_magic(const uint8_t *copy) {
    return std::memcmp(copy + (CAMERA_MAGIC_AT - CAMERA_INDEX_AT), MAGIC, MAGIC_BYTES) == 0;
}

// The save read whole: false after the line saying why it is not one.
bool read_save(const std::string &path, std::vector<uint8_t> *bytes) {
    BoundedFile file;
    std::string read, error;
    // One byte more than a save tells a longer file: up to the bound, which
    // is no failure.
    if (!file.open(input_path(path), CAMERA_SAVE_BYTES + 1, &error) ||
        !file.read_to(CAMERA_SAVE_BYTES + 1, &read, &error)) {
        tool_error("camera: cannot read %s: %s", path.c_str(), error.c_str());
        return false;
    }
    bytes->assign(read.begin(), read.end());
    size_t got = read.size();
    // Only the exact size passes, and the fixed offsets used on the save from here on rely on that
    // without checking again.
    if (got != CAMERA_SAVE_BYTES) {
        // Reading stops one byte past a save's size, so a longer file's true size is unknown:
        // 131073 bytes read are reported as "more than 131072 bytes", a short file by its own
        // count.
        tool_error("camera: %s is %s%d bytes, not a camera's save (%d bytes)", path.c_str(),
                   got > CAMERA_SAVE_BYTES ? "more than " : "",
                   int(std::min(got, CAMERA_SAVE_BYTES)), int(CAMERA_SAVE_BYTES));
        return false;
    }
    return true;
}

// The photos of the save's index in the camera's order, then with erased
// the erased ones whose tiles are still there, by slot. False after the
// line saying there is no index; *damaged when what it says is in doubt.
bool find_photos(const std::string &path, const std::vector<uint8_t> &save, bool erased,
                 std::vector<Photo> *photos, bool *damaged) {
    // The echo starts 0x25 bytes after the first copy, at 0x11D7, and has the same layout.
    const uint8_t *first = &save[CAMERA_INDEX_AT], *echo = &save[CAMERA_ECHO_AT];
    // One copy with the text is enough to go on. With neither, the file is refused outright rather
    // than read as damaged.
    if (!has_magic(first) && !has_magic(echo)) {
        tool_error("camera: %s is not a camera's save: no \"%s\" in its index", path.c_str(),
                   MAGIC);
        return false;
    }
    // A copy holds only with both its text and its checks. If neither holds, the first copy is
    // still used when it has the text, otherwise the echo, and the photos are read but *damaged is
    // set.
    bool first_holds = has_magic(first) && holds_index(first);
    bool echo_holds = has_magic(echo) && holds_index(echo);
    // As the camera does: the first copy when its check holds, else the echo.
    const uint8_t *index = first_holds || (!echo_holds && has_magic(first)) ? first : echo;
    *damaged = !first_holds && !echo_holds;
    if (*damaged)
        tool_error("camera: %s: the save's index is damaged (neither copy's check holds): "
                   "photos read from its %s",
                   path.c_str(), index == first ? "first copy" : "echo");
    else if (!first_holds)
        tool_note("camera: %s: the index's first copy fails its check: its echo used",
                  path.c_str());
    // The slot of each photo number, at number - 1, with -1 for none yet. It both reveals a number
    // used twice and puts the photos in order afterwards.
    int slot_of[CAMERA_SLOTS];
    std::fill_n(slot_of, CAMERA_SLOTS, -1);
    std::vector<Photo> gone;
    for (int slot = 0; slot < CAMERA_SLOTS; ++slot) {
        const uint8_t *tiles = slot_tiles(save, slot);
        int frame = tiles[CAMERA_FRAME_NUMBER_AT];
        uint8_t entry = index[slot];
        // Entries count from 0 and photo numbers from 1: 0x00 is photo 1, 0x1D is photo 30, and
        // 0x1E or more gives 0, no photo.
        int number = entry < CAMERA_SLOTS ? entry + 1 : 0;
        // The lower slot keeps a number claimed twice. The later one gets number 0, so it goes on
        // below as an erased photo instead of replacing the first.
        if (number != 0 && slot_of[number - 1] >= 0) {
            tool_error("camera: %s: save slot %02d says photo %02d, as slot %02d does: "
                       "taken as erased",
                       path.c_str(), slot + 1, number, slot_of[number - 1] + 1);
            *damaged = true;
            number = 0;
        } else if (number == 0 && entry != CAMERA_NO_PHOTO) {
            // CAMERA_NO_PHOTO is the ordinary mark of an erased slot and passes in silence;
            // another value out of range, such as 0x1E, puts the index in doubt.
            tool_error("camera: %s: save slot %02d says photo 0x%02X, not 0x00-0x1D: taken as "
                       "erased",
                       path.c_str(), slot + 1, unsigned(entry));
            *damaged = true;
        }
        if (number != 0) {
            slot_of[number - 1] = slot;
        } else if (erased && !blank(tiles)) {
            // Held back in a list of its own, in slot order, so that the erased photos follow all
            // the numbered ones.
            gone.push_back({0, slot, frame});
        }
    }
    // Going by number, not by slot, gives the camera's order: if slot 0 holds entry 1 and slot 1
    // holds entry 0, slot 1's photo comes first. Numbers without a slot are skipped.
    for (int number = 1; number <= CAMERA_SLOTS; ++number)
        if (int slot = slot_of[number - 1]; slot >= 0)
            photos->push_back({number, slot, slot_tiles(save, slot)[CAMERA_FRAME_NUMBER_AT]});
    photos->insert(photos->end(), gone.begin(), gone.end());
    return true;
}

std::string two_digits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// Slots are counted from 0 inside the program and from 1 in what the user sees, here as in the
// file names and messages.
int list_photos(const std::vector<Photo> &photos) {
    std::printf("photo  slot  frame\n");
    for (const Photo &photo : photos)
        std::printf("%5s  %4s  %5d\n",
                    photo.number != 0 ? two_digits(photo.number).c_str() : "erased",
                    two_digits(photo.slot + 1).c_str(), photo.frame);
    return EXIT_DONE;
}

// What writing the photos takes.
struct Output {
    std::string path; // the save's
    // Borrowed from command_camera, which sets it once the save is read and keeps the save until
    // the command ends.
    const std::vector<uint8_t> *save = nullptr;
    bool framed = false;
    // Has zero lines unless --frame loaded a picture.
    Picture frame;
    Palette palette;
    int scale = 1;
    Look look;
    // Empty, or ending in a slash, because write_png puts the file name straight after it.
    std::string directory;
};

bool write_png(const Output &output, const uint8_t *tiles, const std::string &name,
               const std::string &title, const std::string &what, std::string *frame_text) {
    Picture picture = photo_picture(tiles, output.framed, output.frame);
    std::string path = output.directory + name;
    std::vector<PngText> texts = {{"Title", title.c_str()},
                                  {"Source", output.path.c_str()},
                                  {"Palette", output.palette.name.c_str()},
                                  {"Software", "pixor-album"}};
    // Null for the Game Face, which is no slot's photo and so has no frame number.
    if (frame_text != nullptr) texts.push_back({"Frame", frame_text->c_str()});
    std::string reason;
    if (!write_picture_png(path, picture, output.palette, output.scale, texts, &reason,
                           output.look)) {
        tool_error("camera: %s", reason.c_str());
        return false;
    }
    tool_note("%s: %s", path.c_str(), what.c_str());
    return true;
}

int write_pngs(const Output &output, const std::vector<Photo> &photos, bool face) {
    bool ok = true;
    // A PNG that fails does not stop the rest: &= calls write_png whatever ok already is, where &&
    // would skip it. One failure still makes the whole command fail.
    for (const Photo &photo : photos) {
        const uint8_t *tiles = slot_tiles(*output.save, photo.slot);
        std::string slot = two_digits(photo.slot + 1), frame = std::to_string(photo.frame);
        if (photo.number != 0)
            ok &= write_png(output, tiles, "camera-" + two_digits(photo.number) + ".png",
                            "Camera photo " + std::to_string(photo.number),
                            "photo " + two_digits(photo.number) + ", save slot " + slot, &frame);
        else
            ok &= write_png(output, tiles, "camera-erased-" + slot + ".png",
                            "Erased camera photo, save slot " + slot,
                            "erased photo, save slot " + slot, &frame);
    }
    // The face is laid out as a photo, so the same path draws it: its 0xE00 bytes from 0x11FC end
    // before the first slot at 0x2000.
    if (face)
        ok &= write_png(output, &(*output.save)[CAMERA_FACE_AT], "camera-face.png",
                        "Camera Game Face", "the Game Face", nullptr);
    return ok ? EXIT_DONE : EXIT_FAILED;
}

// Each photo into a slot from first on, all or none: refused before any is
// stored when they do not fit or a slot holds a picture (without --replace).
int store_photos(const Output &output, const std::vector<Photo> &photos, int first,
                 const Arguments &arguments) {
    std::string reason;
    // Filling the album to its last slot is allowed: with 40 slots, two photos from slot 38 fit
    // and three do not.
    if (first + int(photos.size()) > ALBUM_SLOTS) {
        tool_error("camera: %d photos from slot %d on: the album ends at slot %d",
                   int(photos.size()), first, ALBUM_SLOTS - 1);
        return EXIT_FAILED;
    }
    if (!read_album(&reason)) {
        tool_error("camera: %s", reason.c_str());
        return EXIT_FAILED;
    }
    // Lives to the end of the function, so the checks and the stores below happen under one hold
    // of the album's lock.
    AlbumChange change;
    if (!change.begin(&reason)) {
        tool_error("camera: %s", reason.c_str());
        return EXIT_FAILED;
    }
    // A loop of its own, before the first store: checking each slot just before storing it could
    // leave the album half filled when a later slot is refused.
    for (size_t n = 0; n < photos.size(); ++n)
        if (!may_store("camera", first + int(n), arguments)) return EXIT_FAILED;
    for (size_t n = 0; n < photos.size(); ++n) {
        const Photo &photo = photos[n];
        int slot = first + int(n);
        // Always framed here, whatever output.framed says: an album slot gets the whole 160 x 144
        // screen, with a white border when no frame was loaded.
        Picture picture = photo_picture(slot_tiles(*output.save, photo.slot), true, output.frame);
        if (!store_picture(slot, picture, &reason)) {
            tool_error("camera: slot %d unchanged: %s", slot, reason.c_str());
            return EXIT_FAILED;
        }
        if (photo.number != 0)
            tool_note("slot %d: photo %02d, save slot %02d", slot, photo.number, photo.slot + 1);
        else
            tool_note("slot %d: erased photo, save slot %02d", slot, photo.slot + 1);
    }
    return EXIT_DONE;
}

} // namespace

void camera_index_checks(const uint8_t *index, uint8_t *sum, uint8_t *exclusive_or) {
    *sum = 0x4E;
    *exclusive_or = 0x54;
    // Covers 35 bytes, the 30 slots and "Magic", and stops before the stored checks. Both results
    // stay within 8 bits: for an index of 30 erased slots (0xFF) they come to 0x11 and 0x15.
    for (size_t k = 0; k < CAMERA_CHECK_AT - CAMERA_INDEX_AT; ++k) {
        *sum = uint8_t(*sum + index[k]);
        *exclusive_or = uint8_t(*exclusive_or ^ index[k]);
    }
}

int command_camera(const Arguments &arguments) {
    if (arguments.words.size() != 1) {
        tool_error("camera: FILE.sav (see pixor-album --help)");
        return EXIT_USAGE;
    }
    Output output;
    output.path = arguments.words[0];
    // What a refused option returns, unless palette_option, given its address, sets another
    // status.
    int status = EXIT_USAGE;
    Dither dither;
    if (!scale_option("camera", arguments, &output.scale) ||
        !palette_option("camera", arguments, &output.palette, &status) ||
        !dither_option("camera", arguments, &dither))
        return status;
    if (!look_option("camera", arguments, &output.palette, &output.scale, &output.look))
        return EXIT_USAGE;
    bool list = arguments.option("list") != nullptr, face = arguments.option("face") != nullptr;
    const std::string *frame_path = arguments.option("frame");
    output.framed = frame_path != nullptr || arguments.option("border") != nullptr;
    // Stays -1 unless --to-album names a slot, and so also tells below whether PNGs are written.
    int first = -1;
    if (const std::string *text = arguments.option("to-album")) {
        if (!parse_slot(*text, &first)) {
            tool_error("camera: --to-album '%s' is not a slot (0-39)", text->c_str());
            return EXIT_USAGE;
        }
        for (const char *name : {"palette", "scale", "paper", "look", "out"})
            if (arguments.option(name) != nullptr) {
                tool_error("camera: --to-album stores shades: no --%s with it", name);
                return EXIT_USAGE;
            }
        if (face) {
            tool_error("camera: --face writes a PNG: not with --to-album");
            return EXIT_USAGE;
        }
    }

    std::vector<uint8_t> save;
    std::vector<Photo> photos;
    // Does not stop the work: the photos found are still listed, written or stored, and only the
    // exit status tells of it.
    bool damaged = false;
    if (!read_save(output.path, &save) ||
        !find_photos(output.path, save, list || arguments.option("erased") != nullptr, &photos,
                     &damaged))
        return EXIT_FAILED;
    output.save = &save;
    // The Game Face does not depend on the index, so a save without photos is still of use when
    // the face is to go into a PNG.
    if (photos.empty() && !(face && first < 0)) {
        tool_error("camera: %s holds no photos", output.path.c_str());
        return EXIT_FAILED;
    }
    int done = EXIT_DONE;
    // Listing comes first and ends the work: no frame is read, and no PNG or album slot is
    // written. Erased photos are listed even without --erased.
    if (list) {
        done = list_photos(photos);
    } else {
        std::string reason;
        if (frame_path != nullptr) {
            if (!read_png_picture(*frame_path, dither, &output.frame, &reason)) {
                tool_error("camera: --frame %s", reason.c_str());
                return EXIT_FAILED;
            }
            if (output.frame.lines != SCREEN_LINES) {
                tool_error("camera: --frame %s has %d lines, not the %d of a frame",
                           frame_path->c_str(), output.frame.lines, SCREEN_LINES);
                return EXIT_FAILED;
            }
        }
        if (first >= 0) {
            done = store_photos(output, photos, first, arguments);
        } else {
            if (const std::string *out = arguments.option("out")) {
                if (!ensure_out_directory(*out, &reason)) {
                    tool_error("camera: --out %s", reason.c_str());
                    return EXIT_FAILED;
                }
                output.directory = *out + "/";
            }
            done = write_pngs(output, photos, face);
        }
    }
    // Doubt about the index outweighs success, so a script sees a failure even when every photo
    // was written.
    return damaged ? EXIT_FAILED : done;
}
