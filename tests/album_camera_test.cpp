// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album camera: saves written here from the camera's layout, their
// photos read back by Pillow pixel for pixel, in the camera's order, into
// the album and into frames; the saves it refuses.
#include <random>
#include <sys/stat.h>

#include "album/camera.h"
#include "tests/support/album_support.h"

namespace {

constexpr int PHOTO_WIDTH = 128, PHOTO_LINES = 112;
constexpr size_t INDEX = 0x11B2, ECHO = 0x11D7, FACE = 0x11FC;
constexpr uint8_t ERASED = 0xFF;

// The pixel (x, y) of 16 x 14 tiles in row order.
int photo_pixel(const uint8_t *tiles, int x, int y) {
    size_t at = size_t((y / 8 * 16 + x / 8) * 16 + y % 8 * 2);
    int bit = 7 - x % 8;
    return ((tiles[at] >> bit) & 1) | (((tiles[at + 1] >> bit) & 1) << 1);
}

// A camera's save as the format notes lay it out.
struct Save {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x20000, 0);

    uint8_t *tiles(int slot) { return &bytes[0x2000 + size_t(slot) * 0x1000]; }

    // Random tiles in every slot and the Game Face, random frame numbers.
    explicit Save(unsigned seed) {
        std::mt19937 random(seed);
        for (int slot = 0; slot < 30; ++slot) {
            for (size_t k = 0; k < 0xE00; ++k) tiles(slot)[k] = uint8_t(random());
            tiles(slot)[0xF54] = uint8_t(random() % 19);
        }
        for (size_t k = 0; k < 0xE00; ++k) bytes[FACE + k] = uint8_t(random());
    }

    // One copy of the index: a byte a slot, "Magic", its two checks.
    void index(size_t at, const std::vector<uint8_t> &numbers) {
        std::copy(numbers.begin(), numbers.end(), &bytes[at]);
        std::memcpy(&bytes[at + 30], "Magic", 5);
        uint8_t sum = 0x4E, exclusive_or = 0x54;
        for (size_t k = 0; k < 35; ++k) {
            sum = uint8_t(sum + bytes[at + k]);
            exclusive_or ^= bytes[at + k];
        }
        bytes[at + 35] = sum;
        bytes[at + 36] = exclusive_or;
    }
    void index(const std::vector<uint8_t> &numbers) {
        index(INDEX, numbers);
        index(ECHO, numbers);
    }

    void write(const std::string &name) const { write_file(name, bytes); }
};

// The state vector with the photo numbers given by slot, the rest erased.
std::vector<uint8_t> numbers(const std::map<int, int> &photo_of_slot) {
    std::vector<uint8_t> vector(30, ERASED);
    for (auto [slot, photo] : photo_of_slot) vector[size_t(slot)] = uint8_t(photo - 1);
    return vector;
}

// Counts the pixels of a PNG (at scale) that are not the photo's tiles,
// placed at (left, top) in the PNG; outside it, shade `around(x, y)`.
template <typename Around>
int wrong_pixels(const PngRead &png, const uint8_t *tiles, int scale, int left, int top,
                 Around around) {
    int wrong = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            int px = x / scale - left, py = y / scale - top;
            bool inside = px >= 0 && py >= 0 && px < PHOTO_WIDTH && py < PHOTO_LINES;
            int expected = inside ? photo_pixel(tiles, px, py) : around(x / scale, y / scale);
            wrong += png.pixels[size_t(y * png.width + x)] != expected;
        }
    return wrong;
}

int paper(int, int) {
    return 0;
}

class AlbumCameraTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
    }
};

// The worked example of the format notes.
TEST(CameraSaveTest, IndexChecksOfTheWorkedExample) {
    uint8_t index[35];
    for (int k = 0; k < 30; ++k) index[k] = uint8_t(k);
    std::memcpy(index + 30, "Magic", 5);
    uint8_t sum = 0, exclusive_or = 0;
    camera_index_checks(index, &sum, &exclusive_or);
    EXPECT_EQ(sum, 0xE2);
    EXPECT_EQ(exclusive_or, 0x14);
}

// Photos in slots out of the camera's order, gaps, erased slots whose
// tiles stay and two erased blank ones (white, black).
class CameraPhotosTest : public AlbumCameraTest {
  protected:
    Save save{26};
    const std::map<int, int> photos = {{0, 3}, {2, 1}, {4, 2}, {7, 10}, {29, 30}};
    void SetUp() override {
        AlbumCameraTest::SetUp();
        save.index(numbers(photos));
        std::memset(save.tiles(5), 0x00, 0xE00);
        std::memset(save.tiles(6), 0xFF, 0xE00);
        save.write("camera.sav");
    }
    int slot_of(int photo) const {
        for (auto [slot, number] : photos)
            if (number == photo) return slot;
        return -1;
    }
};

TEST_F(CameraPhotosTest, WritesEachPhotoInTheCamerasOrder) {
    AlbumRun run = run_album("camera camera.sav --out out");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, "out/camera-01.png: photo 01, save slot 03\n"
                          "out/camera-02.png: photo 02, save slot 05\n"
                          "out/camera-03.png: photo 03, save slot 01\n"
                          "out/camera-10.png: photo 10, save slot 08\n"
                          "out/camera-30.png: photo 30, save slot 30\n");
    ASSERT_EQ(chdir("out"), 0);
    std::map<std::string, std::vector<uint8_t>> files = directory_files();
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(files.size(), 5u);
    for (int photo : {1, 2, 3, 10, 30}) {
        char name[32];
        std::snprintf(name, sizeof name, "out/camera-%02d.png", photo);
        SCOPED_TRACE(name);
        PngRead png = read_pngs({name})[0];
        ASSERT_EQ(png.mode, "P");
        EXPECT_EQ(png.bit_depth, 2);
        ASSERT_EQ(png.width, PHOTO_WIDTH);
        ASSERT_EQ(png.height, PHOTO_LINES);
        EXPECT_EQ(png.palette,
                  (std::vector<int>{255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0}));
        EXPECT_EQ(wrong_pixels(png, save.tiles(slot_of(photo)), 1, 0, 0, paper), 0);
        EXPECT_EQ(png.text.at("Frame"), std::to_string(save.tiles(slot_of(photo))[0xF54]));
    }
}

TEST_F(CameraPhotosTest, ListsPhotosThenErasedOnesWithTiles) {
    AlbumRun run = run_album("camera camera.sav --list");
    EXPECT_EQ(run.status, 0) << run.errors;
    std::string expected = "photo  slot  frame\n";
    char line[64];
    for (int photo : {1, 2, 3, 10, 30}) {
        int slot = slot_of(photo);
        std::snprintf(line, sizeof line, "%5.2d  %4.2d  %5d\n", photo, slot + 1,
                      save.tiles(slot)[0xF54]);
        expected += line;
    }
    for (int slot = 0; slot < 30; ++slot)
        if (!photos.count(slot) && slot != 5 && slot != 6) {
            std::snprintf(line, sizeof line, "erased  %4.2d  %5d\n", slot + 1,
                          save.tiles(slot)[0xF54]);
            expected += line;
        }
    EXPECT_EQ(run.output, expected);
    EXPECT_FALSE(file_exists("camera-01.png"));
}

// --erased adds the erased slots whose tiles are not blank; --face the Game
// Face; --border puts each at (16, 16) of a white screen, here scaled.
TEST_F(CameraPhotosTest, ErasedPhotosFaceAndBorder) {
    AlbumRun run = run_album("camera camera.sav --erased --face --border --scale 2");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(line_count(run.output), 30 - 2 + 1) << run.output;
    EXPECT_FALSE(file_exists("camera-erased-06.png"));
    EXPECT_FALSE(file_exists("camera-erased-07.png"));
    EXPECT_FALSE(file_exists("camera-erased-01.png")); // slot 1 holds photo 3
    std::vector<PngRead> pngs = read_pngs(
        {"camera-erased-02.png", "camera-erased-29.png", "camera-face.png", "camera-03.png"});
    const uint8_t *tiles[] = {save.tiles(1), save.tiles(28), &save.bytes[FACE], save.tiles(0)};
    for (size_t k = 0; k < pngs.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(pngs[k].width, 320);
        ASSERT_EQ(pngs[k].height, 288);
        EXPECT_EQ(wrong_pixels(pngs[k], tiles[k], 2, 16, 16, paper), 0);
    }
}

// The camera takes the first copy of its index when its check holds, else
// the echo; with neither, the first copy, said to be damaged.
TEST_F(AlbumCameraTest, ReadsTheIndexCopyTheCameraWould) {
    struct Case {
        const char *what;
        bool first_check, first_magic, echo_check;
        int photo_slot; // where camera-01.png comes from
        int status;
        const char *says; // on standard error, or "" for nothing
    } cases[] = {
        {"both hold", true, true, true, 3, 0, ""},
        {"first check fails", false, true, true, 8, 0, ""},
        {"first without Magic", true, false, true, 8, 0, ""},
        {"neither check holds", false, true, false, 3, 1,
         "camera: camera.sav: the save's index is damaged (neither copy's check holds): photos "
         "read from its first copy\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Save save(7);
        save.index(INDEX, numbers({{3, 1}}));
        save.index(ECHO, numbers({{8, 1}}));
        if (!c.first_check) save.bytes[INDEX + 35] ^= 1;
        if (!c.echo_check) save.bytes[ECHO + 36] ^= 0x80;
        if (!c.first_magic) save.bytes[INDEX + 30] = 'm';
        save.write("camera.sav");
        unlink("camera-01.png");
        AlbumRun run = run_album("camera camera.sav");
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(run.errors, *c.says ? std::string("pixor-album: ") + c.says : "");
        ASSERT_TRUE(file_exists("camera-01.png"));
        EXPECT_EQ(
            wrong_pixels(read_pngs({"camera-01.png"})[0], save.tiles(c.photo_slot), 1, 0, 0, paper),
            0);
    }
}

// Photos into the album from slot FIRST on, in the camera's order: on white
// at (16, 16), or over a frame; a frame for the PNGs is the same picture.
TEST_F(AlbumCameraTest, StoresPhotosInTheAlbumOnWhiteOrInAFrame) {
    Save save(3);
    save.index(numbers({{9, 2}, {4, 1}, {20, 3}}));
    save.write("camera.sav");
    std::mt19937 random(5);
    std::vector<uint8_t> frame(160 * 144);
    for (uint8_t &shade : frame) shade = uint8_t(random() % 4);
    make_png("frame", "P", frame, 144);
    auto framed = [&](int x, int y) { return int(frame[size_t(y * 160 + x)]); };

    AlbumRun run = run_album("camera camera.sav --to-album 6");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "slot 6: photo 01, save slot 05\nslot 7: photo 02, save slot 10\n"
                          "slot 8: photo 03, save slot 21\n");
    AlbumRun again = run_album("camera camera.sav --to-album 6 --frame frame.png --replace");
    EXPECT_EQ(again.status, 0) << again.errors;
    AlbumRun pngs = run_album("camera camera.sav --frame frame.png --out framed");
    EXPECT_EQ(pngs.status, 0) << pngs.errors;
    ASSERT_TRUE(load_album());
    const int from[] = {4, 9, 20};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(album[6 + n].size, 5760);
        // The first run's pictures were replaced: the album's are framed.
        PngRead stored;
        stored.width = 160;
        stored.height = 144;
        std::vector<uint8_t> file = read_file("GBPIC00" + std::to_string(6 + n) + ".DAT");
        ASSERT_EQ(file.size(), 5760u);
        stored.pixels = tile_pixels(file, 144);
        EXPECT_EQ(wrong_pixels(stored, save.tiles(from[n]), 1, 16, 16, framed), 0);
        PngRead png = read_pngs({"framed/camera-0" + std::to_string(n + 1) + ".png"})[0];
        EXPECT_EQ(png.pixels, stored.pixels);
    }
    // On white, as the first run stored them: a photo's picture again.
    AlbumRun white = run_album("camera camera.sav --to-album 30");
    EXPECT_EQ(white.status, 0) << white.errors;
    ASSERT_TRUE(load_album());
    PngRead stored;
    stored.width = 160;
    stored.height = 144;
    stored.pixels = tile_pixels(read_file("GBPIC030.DAT"), 144);
    EXPECT_EQ(wrong_pixels(stored, save.tiles(4), 1, 16, 16, paper), 0);
}

// What is refused says so in one line and writes nothing: no PNG, no --out
// directory, no slot.
TEST_F(AlbumCameraTest, RefusesWithOneLineAndWritesNothing) {
    Save save(11);
    save.index(numbers({{0, 1}, {1, 2}, {2, 3}}));
    save.write("camera.sav");
    std::vector<uint8_t> short_save(save.bytes.begin(), save.bytes.end() - 1);
    write_file("short.sav", short_save);
    std::vector<uint8_t> long_save = save.bytes;
    long_save.push_back(0);
    write_file("long.sav", long_save);
    Save no_magic(11);
    no_magic.write("no-magic.sav");
    Save empty(11);
    empty.index(numbers({}));
    empty.write("empty.sav");
    make_png("tall", "P", std::vector<uint8_t>(160 * 120, 1), 120);
    save_slot(9, numbered_picture(18), 5760);

    const Refusal refusals[] = {
        {"camera short.sav --out made", 1,
         "camera: short.sav is 131071 bytes, not a camera's save"},
        {"camera long.sav --out made", 1, "is more than 131072 bytes, not a camera's save"},
        {"camera no-magic.sav --out made", 1, "no \"Magic\" in its index"},
        {"camera empty.sav --out made", 1, "camera: empty.sav holds no photos"},
        {"camera missing.sav", 1, "camera: cannot read missing.sav: No such file"},
        {"camera camera.sav --to-album 8", 1, "slot 9 holds a picture: --replace replaces it"},
        {"camera camera.sav --to-album 38", 1,
         "3 photos from slot 38 on: the album ends at slot 39"},
        {"camera camera.sav --frame tall.png --out made", 1, "tall.png has 120 lines, not the 144"},
        {"camera camera.sav --to-album 3 --scale 2", 2, "--to-album stores shades: no --scale"},
        {"camera camera.sav --to-album 3 --face", 2, "--face writes a PNG: not with --to-album"},
        {"camera camera.sav --look print --scale 3", 2, "--scale 4 or more"},
        {"camera camera.sav --look photo", 2, "--look 'photo': plain or print"},
        {"camera camera.sav --paper beige", 2, "--paper 'beige': white, yellow, blue, pink or"},
        {"camera camera.sav --paper '#12345'", 2, "--paper '#12345'"},
        {"camera camera.sav a.sav", 2, "camera: FILE.sav"},
    };
    std::map<std::string, std::vector<uint8_t>> before = directory_files();
    for (const Refusal &refusal : refusals) {
        expect_refusal(refusal);
        std::map<std::string, std::vector<uint8_t>> after = directory_files();
        after.erase(".ALBUM.DAT.lock"); // the album's lock, taken to look at its slots
        EXPECT_EQ(after, before) << refusal.arguments;
    }
}

} // namespace
