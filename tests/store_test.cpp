// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/album.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/state.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The album table is global and outlives a test: every test starts blank.
class StoreTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
        album_count = 0;
        picture_size = 0;
    }
};

Bytes pattern(size_t length, uint8_t seed) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(seed + i * 7 + i / 251);
    return bytes;
}

void put_outdata(const Bytes &bytes) {
    std::memcpy(outdata, bytes.data(), bytes.size());
}
Bytes get_outdata(size_t length) {
    return Bytes(outdata, outdata + length);
}

void save(int16_t slot, const Bytes &picture, int16_t size) {
    put_outdata(picture);
    picture_size = size;
    set_album_entry(slot, uint16_t(picture_size));
    save_picture(slot);
    save_album();
}

// Selecting a slot: the entry's own size, then its picture.
bool select_slot(int16_t slot) {
    set_album_entry(slot, album[slot].size);
    return load_picture(slot);
}

struct Entry {
    uint16_t size;
    std::string name;
};

// An "ALBUM.DAT" built by hand: count, then size and 13 name bytes per entry.
Bytes album_file(int16_t count, const std::vector<Entry> &entries) {
    Bytes bytes = {uint8_t(count), uint8_t(uint16_t(count) >> 8)};
    for (const Entry &entry : entries) {
        bytes.push_back(uint8_t(entry.size));
        bytes.push_back(uint8_t(entry.size >> 8));
        Bytes name(ALBUM_NAME_SIZE, 0);
        std::memcpy(name.data(), entry.name.data(), std::min<size_t>(entry.name.size(), 13));
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    return bytes;
}

std::string slot_name(int slot) {
    char name[16];
    std::snprintf(name, sizeof name, "GBPIC%03i.DAT", slot);
    return name;
}

size_t whole_tiles(size_t bytes) {
    return (bytes + 15) / 16 * 16;
}

TEST_F(StoreTest, SaveThenLoadRestoresPictureAndExactSize) {
    const uint16_t sizes[] = {5760, 1000, 1, 16, 32000, 0};
    for (uint16_t size : sizes) {
        SCOPED_TRACE(size);
        std::memset(album, 0, sizeof album);
        Bytes picture = pattern(OUTDATA_SIZE, uint8_t(size));
        save(7, picture, int16_t(size));

        Bytes expected_file(picture.begin(), picture.begin() + whole_tiles(size));
        EXPECT_EQ(read_file("GBPIC007.DAT"), expected_file);

        std::memset(album, 0, sizeof album);
        std::memset(outdata, 0xEE, OUTDATA_SIZE);
        picture_size = -1;
        ASSERT_TRUE(load_album());
        ASSERT_TRUE(select_slot(7));
        EXPECT_EQ(picture_size, int16_t(size));
        Bytes loaded = get_outdata(OUTDATA_SIZE);
        Bytes expected = expected_file;
        expected.resize(OUTDATA_SIZE, 0xEE); // past the file, outdata is untouched
        EXPECT_EQ(loaded, expected);
    }

    // A negative picture_size is a huge unsigned one: the file stops at the
    // end of outdata and the size is recorded as it was given.
    save(8, pattern(OUTDATA_SIZE, 3), -1);
    EXPECT_EQ(read_file("GBPIC008.DAT"), pattern(OUTDATA_SIZE, 3));
    EXPECT_EQ(album[8].size, 0xFFFF);
    ASSERT_TRUE(load_picture(8));
    EXPECT_EQ(picture_size, OUTDATA_SIZE);
}

TEST_F(StoreTest, AlbumFileLayout) {
    // Read from a file with count 3: the next SAVE writes 40 all the same.
    write_file("ALBUM.DAT", album_file(3, {{5, "A.DAT"}, {0, ""}, {77, "OTHER.DAT"}}));
    ASSERT_TRUE(load_album());
    EXPECT_EQ(album_count, 3);
    set_album_entry(12, album[12].size); // selected, never saved
    save(39, pattern(5760, 1), 4000);
    save(0, pattern(5760, 2), 0x1234);

    Bytes expected(602, 0);
    expected[0] = 40;
    auto put = [&](int slot, uint16_t size, const char *name) {
        expected[2 + 15 * slot] = uint8_t(size);
        expected[3 + 15 * slot] = uint8_t(size >> 8);
        std::memcpy(&expected[4 + 15 * slot], name, std::strlen(name));
    };
    put(0, 0x1234, "GBPIC000.DAT");
    put(2, 77, "OTHER.DAT");
    put(12, 0, "GBPIC012.DAT");
    put(39, 4000, "GBPIC039.DAT");
    EXPECT_EQ(read_file("ALBUM.DAT"), expected);
    EXPECT_EQ(album_count, 40);
}

TEST_F(StoreTest, SlotWithoutFileReadsFallback) {
    set_album_entry(12, 0); // selected, never saved
    std::memset(outdata, 0xEE, OUTDATA_SIZE);
    picture_size = 321;
    EXPECT_FALSE(load_picture(12)); // nothing on disk at all
    EXPECT_FALSE(load_picture(30)); // empty name
    EXPECT_EQ(picture_size, 321);
    EXPECT_EQ(get_outdata(OUTDATA_SIZE), Bytes(OUTDATA_SIZE, 0xEE));

    Bytes fallback = pattern(5760, 9);
    write_file("GBPIC999.DAT", fallback);
    for (int16_t slot : {12, 30}) {
        std::memset(outdata, 0xEE, OUTDATA_SIZE);
        ASSERT_TRUE(load_picture(slot));
        EXPECT_EQ(picture_size, 5760);
        EXPECT_EQ(get_outdata(5760), fallback);
        EXPECT_EQ(outdata[5760], 0xEE);
    }

    // A file of the never-saved slot's name exists: it is read, as size 0.
    write_file("GBPIC012.DAT", pattern(64, 3));
    std::memset(outdata, 0xEE, OUTDATA_SIZE);
    ASSERT_TRUE(load_picture(12));
    EXPECT_EQ(picture_size, 0);
    EXPECT_EQ(get_outdata(OUTDATA_SIZE), Bytes(OUTDATA_SIZE, 0xEE));
}

// Another program's changes to "ALBUM.DAT" come into the table entry by
// entry: what it changed takes the file's value, what only this program
// changed stays, and the file's stamp tells when there is anything to read.
TEST_F(StoreTest, RefreshTakesWhatAnotherProgramChanged) {
    write_file("ALBUM.DAT", album_file(40, {{100, "GBPIC000.DAT"}, {200, "MINE.DAT"}, {300, "X"}}));
    ASSERT_TRUE(load_album());
    EXPECT_FALSE(album_changed_on_disk());
    set_album_entry(1, 200); // selected here: the standard name, never saved
    set_album_entry(2, 301); // changed here and there: the saved change wins
    // Replaced whole, as every writer does; entries past the file's end
    // (a count of 40, six entries) are no change.
    write_file("other", album_file(40, {{100, "GBPIC000.DAT"},
                                        {200, "MINE.DAT"},
                                        {999, "GBPIC002.DAT"},
                                        {0, ""},
                                        {0, ""},
                                        {555, "GBPIC005.DAT"}}));
    ASSERT_EQ(rename("other", "ALBUM.DAT"), 0);
    EXPECT_TRUE(album_changed_on_disk());
    album[39].size = 7; // only here, beyond the file's end
    refresh_album();
    EXPECT_FALSE(album_changed_on_disk());
    struct Expected {
        int slot;
        uint16_t size;
        const char *name;
    } expected[] = {{0, 100, "GBPIC000.DAT"}, {1, 200, "GBPIC001.DAT"},
                    {2, 999, "GBPIC002.DAT"}, {3, 0, ""},
                    {5, 555, "GBPIC005.DAT"}, {39, 7, ""}};
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.slot);
        EXPECT_EQ(album[e.slot].size, e.size);
        EXPECT_EQ(std::string(album[e.slot].name), e.name);
    }
    // Its own SAVE is no change to read; a file gone leaves the table.
    save(7, pattern(320, 3), 320);
    EXPECT_FALSE(album_changed_on_disk());
    ASSERT_EQ(unlink("ALBUM.DAT"), 0);
    EXPECT_TRUE(album_changed_on_disk());
    refresh_album();
    EXPECT_FALSE(album_changed_on_disk());
    EXPECT_EQ(album[7].size, 320);
    EXPECT_EQ(album[5].size, 555);
}

// Short files: the part of the rounded size not in the file reads as zero;
// sizes beyond outdata load as 32000 bytes.
TEST_F(StoreTest, ShortAndOversizedPictureFiles) {
    struct Case {
        const char *what;
        bool own_file; // false: only the fallback exists
        size_t file_length;
        uint16_t entry_size;
        int16_t expected_size;
    };
    const Case cases[] = {
        {"short own file", true, 100, 5760, 5760},
        {"empty own file", true, 0, 1000, 1000},
        {"size not whole tiles, short", true, 1000, 1001, 1001},
        {"size above outdata", true, 40000, 32001, 32000},
        {"size 65535", true, 40000, 65535, 32000},
        {"size 65535, short", true, 10, 65535, 32000},
        {"short fallback", false, 50, 0, 5760},
        {"empty fallback", false, 0, 0, 5760},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        unlink("GBPIC005.DAT");
        unlink("GBPIC999.DAT");
        Bytes contents = pattern(row.file_length, 5);
        write_file(row.own_file ? "GBPIC005.DAT" : "GBPIC999.DAT", contents);
        set_album_entry(5, row.entry_size);
        std::memset(outdata, 0xEE, OUTDATA_SIZE);

        ASSERT_TRUE(load_picture(5));
        EXPECT_EQ(picture_size, row.expected_size);
        size_t read = whole_tiles(size_t(row.expected_size));
        Bytes expected = contents;
        expected.resize(read, 0);
        expected.resize(OUTDATA_SIZE, 0xEE);
        EXPECT_EQ(get_outdata(OUTDATA_SIZE), expected);
    }
}

// Malformed counts and truncated files. The table is first filled with a
// marker so that entries left alone can be told from entries read.
TEST_F(StoreTest, MalformedAlbumCounts) {
    std::vector<Entry> entries;
    for (int k = 0; k < 50; ++k) entries.push_back({uint16_t(100 + k), slot_name(k)});
    auto first = [&](size_t n) { return std::vector<Entry>(entries.begin(), entries.begin() + n); };
    auto cut = [](Bytes bytes, size_t length) {
        bytes.resize(length);
        return bytes;
    };
    struct Case {
        const char *what;
        bool present;
        Bytes file;
        int16_t expected_count;
        int expected_read;
    };
    const Case cases[] = {
        {"missing", false, {}, 0x5555, 0},
        {"empty file", true, {}, 0, 0},
        {"one byte", true, {7}, 0, 0},
        {"count 0", true, album_file(0, first(40)), 0, 0},
        {"count 3", true, album_file(3, first(40)), 3, 3},
        {"count 40, cut inside entry 1", true, cut(album_file(40, first(40)), 2 + 15 + 9), 40, 1},
        {"count 40, only the count", true, album_file(40, {}), 40, 0},
        {"count 41", true, album_file(41, first(41)), 41, 40},
        {"count 32767", true, album_file(32767, first(50)), 32767, 40},
        {"count -1", true, album_file(-1, first(40)), -1, 0},
        {"count -32768", true, album_file(-32768, first(40)), -32768, 0},
    };
    const Entry marker = {0xBEEF, "OLD.DAT"};
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        unlink("ALBUM.DAT");
        if (row.present) write_file("ALBUM.DAT", row.file);
        for (AlbumEntry &entry : album) {
            entry.size = marker.size;
            std::memset(entry.name, 0, ALBUM_NAME_SIZE);
            std::strcpy(entry.name, marker.name.c_str());
        }
        album_count = 0x5555;

        EXPECT_EQ(load_album(), row.present);
        EXPECT_EQ(album_count, row.expected_count);
        for (int k = 0; k < ALBUM_SLOTS; ++k) {
            const Entry &want = k < row.expected_read ? entries[k] : marker;
            EXPECT_EQ(album[k].size, want.size) << "entry " << k;
            EXPECT_EQ(std::string(album[k].name, strnlen(album[k].name, 13)), want.name)
                << "entry " << k;
        }
    }
}

// Names that are not plain file names in the current directory count as
// files that cannot be opened. Each one names a file that exists, so a
// loader that used it would read it instead of the fallback.
TEST_F(StoreTest, NamesOutsideTheCurrentDirectoryAreNotOpened) {
    ASSERT_EQ(mkdir("inner", 0777), 0);
    ASSERT_EQ(mkdir("inner/sub", 0777), 0);
    ASSERT_EQ(chdir("inner"), 0);
    Bytes elsewhere = pattern(100, 1);
    for (const char *path : {"../OUT.DAT", "sub/IN.DAT", "C:OUT.DAT", "a\\b.DAT", "x..y",
                             "GBPIC000.DATX", "GBPIC000.DAT"})
        write_file(path, elsewhere);
    ASSERT_EQ(mkfifo("PIPE.DAT", 0666), 0);
    Bytes fallback = pattern(5760, 2);
    write_file("GBPIC999.DAT", fallback);

    struct Case {
        const char *what;
        const char name[ALBUM_NAME_SIZE + 1]; // the 13 bytes as stored, plus one
        bool opened;
    };
    const Case cases[] = {
        {"plain name", "GBPIC000.DAT", true},
        {"parent directory", "../OUT.DAT", false},
        {"subdirectory", "sub/IN.DAT", false},
        {"absolute path", "/dev/zero", false},
        {"drive letter", "C:OUT.DAT", false},
        {"backslash", "a\\b.DAT", false},
        {"two dots", "x..y", false},
        {"dot", ".", false},
        {"empty", "", false},
        {"directory", "sub", false},
        {"pipe, would block a read", "PIPE.DAT", false},
        {"unterminated", "GBPIC000.DATX", false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<Entry> entries(ALBUM_SLOTS, {0, ""});
        entries[4] = {100, std::string(row.name)};
        Bytes file = album_file(40, entries);
        write_file("ALBUM.DAT", file);
        ASSERT_TRUE(load_album());
        std::memset(outdata, 0xEE, OUTDATA_SIZE);

        ASSERT_TRUE(load_picture(4));
        EXPECT_EQ(picture_size, row.opened ? 100 : 5760);
        Bytes want = row.opened ? elsewhere : fallback;
        want.resize(whole_tiles(want.size()), 0);
        EXPECT_EQ(get_outdata(want.size()), want);
    }

    // Nor does save_picture write through such a name.
    std::strcpy(album[4].name, "../OUT.DAT");
    picture_size = 16;
    testing::internal::CaptureStderr();
    save_picture(4);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("../OUT.DAT"), std::string::npos);
    EXPECT_EQ(read_file("../OUT.DAT"), elsewhere);
}

std::vector<std::string> directory_listing() {
    std::vector<std::string> names;
    DIR *directory = opendir(".");
    while (dirent *item = readdir(directory))
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names.push_back(item->d_name);
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

// A file size limit makes every write fail, for root as well.
TEST_F(StoreTest, WriteErrorKeepsOldFiles) {
    save(5, pattern(5760, 1), 5760);
    Bytes old_picture = read_file("GBPIC005.DAT");
    Bytes old_album = read_file("ALBUM.DAT");

    rlimit saved_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
    rlimit small = saved_limit;
    small.rlim_cur = 100;
    auto saved_signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    save(5, pattern(5760, 2), 5000);
    std::string errors = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved_limit);
    std::signal(SIGXFSZ, saved_signal);

    EXPECT_NE(errors.find("GBPIC005.DAT"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ALBUM.DAT"), std::string::npos) << errors;
    EXPECT_EQ(read_file("GBPIC005.DAT"), old_picture);
    EXPECT_EQ(read_file("ALBUM.DAT"), old_album);
    EXPECT_EQ(directory_listing(), (std::vector<std::string>{"ALBUM.DAT", "GBPIC005.DAT"}));
}

TEST_F(StoreTest, TargetNameIsADirectory) {
    ASSERT_EQ(mkdir("ALBUM.DAT", 0777), 0);
    ASSERT_EQ(mkdir("GBPIC003.DAT", 0777), 0);
    testing::internal::CaptureStderr();
    save(3, pattern(100, 1), 100);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("GBPIC003.DAT"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ALBUM.DAT"), std::string::npos) << errors;
    struct stat info;
    ASSERT_EQ(stat("ALBUM.DAT", &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(directory_listing(), (std::vector<std::string>{"ALBUM.DAT", "GBPIC003.DAT"}));
    EXPECT_FALSE(load_album());
}

// What load_picture gives for a picture file and the size the album holds.
Bytes expected_load(const Bytes &file, uint16_t size) {
    Bytes bytes = file;
    bytes.resize(whole_tiles(size), 0);
    return bytes;
}

int version_of(const Bytes &bytes, const Bytes (&versions)[3]) {
    for (int i = 0; i < 3; ++i)
        if (bytes == versions[i]) return i;
    return -1;
}

// A child saves three pictures of different sizes in turn, forever, and is
// killed at random points. Each file must be whole, one of its versions. The
// picture file is replaced before the album, so between the two renames the
// next picture stands beside the previous album (the picture one step
// ahead); no other mix may appear, and the load gives exactly what the two
// files hold.
TEST_F(StoreTest, KilledSaveLeavesWholeFiles) {
    const int16_t slot = 3;
    const int16_t sizes[3] = {5760, 1000, 2000};
    Bytes pictures[3], picture_files[3], album_files[3];
    for (int i = 0; i < 3; ++i) {
        pictures[i] = pattern(5760, uint8_t(10 * (i + 1)));
        save(slot, pictures[i], sizes[i]);
        picture_files[i] = read_file("GBPIC003.DAT");
        album_files[i] = read_file("ALBUM.DAT");
    }

    std::mt19937 random(20240607);
    int album_version = 2, whole_saves = 0, picture_ahead = 0;
    for (int round = 0; round < 200; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            ssize_t ignored = write(ready[1], "x", 1);
            (void)ignored;
            for (int i = album_version + 1;; ++i) save(slot, pictures[i % 3], sizes[i % 3]);
        }
        close(ready[1]);
        char byte;
        bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        if (started) usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(random));
        // The child is gone before anything is asserted.
        kill(child, SIGKILL);
        int status;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(started);

        SCOPED_TRACE(round);
        Bytes on_disk = read_file("GBPIC003.DAT");
        int picture_version = version_of(on_disk, picture_files);
        album_version = version_of(read_file("ALBUM.DAT"), album_files);
        ASSERT_NE(picture_version, -1) << "torn picture file, " << on_disk.size() << " bytes";
        ASSERT_NE(album_version, -1) << "torn album";
        if (picture_version == album_version) {
            ++whole_saves;
        } else {
            ASSERT_EQ(picture_version, (album_version + 1) % 3) << "album ahead of picture";
            ++picture_ahead;
        }

        std::memset(album, 0, sizeof album);
        ASSERT_TRUE(load_album());
        ASSERT_TRUE(load_picture(slot));
        ASSERT_EQ(picture_size, sizes[album_version]);
        ASSERT_EQ(get_outdata(whole_tiles(picture_size)),
                  expected_load(on_disk, uint16_t(picture_size)));
        if (picture_version == album_version) {
            ASSERT_EQ(get_outdata(picture_size),
                      Bytes(pictures[album_version].begin(),
                            pictures[album_version].begin() + picture_size));
        }
    }
    std::printf("kills after a whole SAVE %d, between the two renames %d\n", whole_saves,
                picture_ahead);
}

} // namespace
