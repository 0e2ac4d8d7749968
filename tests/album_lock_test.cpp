// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs on one album: writers that take turns and change only their
// own entries, PIXOR showing what another program imported, a writer that
// gives up on a lock held too long, and what killed writers left removed.
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "common/album_lock.h"
#include "tests/support/album_support.h"

namespace {

const std::string QUIT = click(280, 64);
const std::string SAVE = click(280, 81);
std::string slot_click(int number) {
    return click(80 + 8 * (number % 20) + 4, number < 20 ? 176 : 191);
}

std::string slot_file(int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "GBPIC%03d.DAT", slot);
    return name;
}

// The entries of "ALBUM.DAT" that hold a picture, slot to file name, read
// by hand from its bytes.
std::map<int, std::string> listed_slots() {
    std::vector<uint8_t> bytes = read_file("ALBUM.DAT");
    std::map<int, std::string> slots;
    for (int slot = 0; slot < 40 && size_t(2 + 15 * slot + 15) <= bytes.size(); ++slot) {
        const uint8_t *entry = &bytes[size_t(2 + 15 * slot)];
        if ((entry[0] | entry[1] << 8) != 0)
            slots[slot] = std::string(reinterpret_cast<const char *>(entry + 2),
                                      strnlen(reinterpret_cast<const char *>(entry + 2), 13));
    }
    return slots;
}

// Every file of the directory that is neither an album file nor the test's
// own (inputs, the runs' output): what a writer left in sight or hidden.
std::vector<std::string> left_behind() {
    std::vector<std::string> left;
    for (const auto &[name, bytes] : directory_files()) {
        bool album_file =
            name == "ALBUM.DAT" || name == ".ALBUM.DAT.lock" ||
            (name.size() == 12 && name.rfind("GBPIC", 0) == 0 && name.substr(8) == ".DAT");
        bool own = name.find(".png") != std::string::npos ||
                   name.find(".txt") != std::string::npos ||
                   name.find(".py") != std::string::npos ||
                   name.find(".indices") != std::string::npos || name == "PIXOR.pcx";
        if (!album_file && !own) left.push_back(name);
    }
    return left;
}

// Two pictures to tell the writers apart, and PNGs of them.
std::vector<uint8_t> first_tiles() {
    return numbered_picture(18);
}
std::vector<uint8_t> second_tiles() {
    std::vector<uint8_t> tiles = numbered_picture(18);
    for (uint8_t &byte : tiles) byte = uint8_t(~byte);
    return tiles;
}

class AlbumLockTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
        make_png("first", "L", tile_pixels(first_tiles(), 144), 144);
        make_png("second", "L", tile_pixels(second_tiles(), 144), 144);
    }
};

// The status lines of a loop over slots first..last in which every import
// succeeded.
std::string all_succeeded(int first, int last) {
    std::string lines;
    for (int slot = first; slot <= last; ++slot) lines += std::to_string(slot) + " 0\n";
    return lines;
}

// A shell loop, in the background, of imports of png into slots
// first..last: each one's slot and status a line of loop-FIRST-status.txt,
// its errors in loop-FIRST-errors.txt.
std::string import_loop(const std::string &png, int first, int last) {
    std::string name = "loop-" + std::to_string(first);
    return "(for slot in $(seq " + std::to_string(first) + " " + std::to_string(last) + "); do " +
           PIXOR_ALBUM_BINARY + " import --replace " + png + " $slot >/dev/null 2>>" + name +
           "-errors.txt; echo \"$slot $?\" >>" + name + "-status.txt; done) &";
}

// Two import loops at once, over slots 0-19 and 20-39, round after round
// with the pictures swapped: every import succeeds, every slot is listed
// with its own file holding the picture last imported, and nothing is left
// beside the album.
TEST_F(AlbumLockTest, TwoImportLoopsLoseNothing) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        bool swapped = round % 2 == 1;
        const char *low = swapped ? "second.png" : "first.png";
        const char *high = swapped ? "first.png" : "second.png";
        run_command("rm -f loop-*.txt");
        ASSERT_EQ(run_command(import_loop(low, 0, 19) + import_loop(high, 20, 39) + " wait"), 0);
        for (int first : {0, 20}) {
            std::string loop = "loop-" + std::to_string(first);
            EXPECT_EQ(text_of(read_file(loop + "-status.txt")), all_succeeded(first, first + 19));
            EXPECT_EQ(text_of(read_file(loop + "-errors.txt")), "");
        }
        std::map<int, std::string> slots = listed_slots();
        EXPECT_EQ(slots.size(), 40u);
        for (int slot = 0; slot < 40; ++slot) {
            EXPECT_EQ(slots[slot], slot_file(slot)) << slot;
            bool first = (slot < 20) != swapped;
            EXPECT_TRUE(read_file(slot_file(slot)) == (first ? first_tiles() : second_tiles()))
                << slot;
        }
        EXPECT_EQ(left_behind(), std::vector<std::string>());
    }
}

// capture --to-album writes its run of slots beside an import loop: each
// gets all its slots, none fails.
TEST_F(AlbumLockTest, CaptureBesideImportsLosesNothing) {
    std::vector<uint8_t> camera = read_file(PIXOR_FIXTURES "/captures/game-boy-camera.txt");
    std::vector<uint8_t> session;
    for (int print = 0; print < 10; ++print)
        session.insert(session.end(), camera.begin(), camera.end());
    write_file("session.txt", session);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        run_command("rm -f loop-*.txt");
        std::string captures;
        for (int k = 0; k < 3; ++k)
            captures += std::string(PIXOR_ALBUM_BINARY) +
                        " capture session.txt --split --replace " + "--to-album " +
                        std::to_string(10 * k) +
                        " >/dev/null 2>>capture-errors.txt; echo $? >>capture-status.txt; ";
        ASSERT_EQ(run_command("rm -f capture-*.txt; " + import_loop("second.png", 30, 39) + " " +
                              captures + "wait"),
                  0);
        EXPECT_EQ(text_of(read_file("capture-status.txt")), "0\n0\n0\n");
        EXPECT_EQ(text_of(read_file("capture-errors.txt")), "");
        EXPECT_EQ(text_of(read_file("loop-30-status.txt")), all_succeeded(30, 39));
        EXPECT_EQ(text_of(read_file("loop-30-errors.txt")), "");
        std::map<int, std::string> slots = listed_slots();
        EXPECT_EQ(slots.size(), 40u);
        for (int slot = 30; slot < 40; ++slot)
            EXPECT_TRUE(read_file(slot_file(slot)) == second_tiles()) << slot;
        EXPECT_EQ(left_behind(), std::vector<std::string>());
    }
}

// PIXOR runs while pixor-album imports slot 5: the slot shows when clicked,
// without a restart, and a SAVE into slot 0 afterwards keeps it (and slot
// 9, there from the start).
TEST_F(AlbumLockTest, SaveBesideAnImportKeepsBoth) {
    copy_background();
    ASSERT_EQ(run_album("import first.png 9").status, 0);
    // In real time: the import comes once PIXOR has read the album and
    // shown its main screen. Slot 9's picture, shown, stays in the buffer
    // that SAVE stores when empty slot 0 is selected.
    write_file("script.txt",
               bytes_of("wait 300\nscreenshot start.png\nwait 3000\n" + slot_click(5) +
                        shot("slot 5") + slot_click(9) + slot_click(0) + SAVE + QUIT));
    std::string both =
        std::string(PIXOR_BINARY) +
        " --headless --realtime --script script.txt >console.txt 2>errors.txt </dev/null & "
        "for i in $(seq 200); do [ -f start.png ] && break; sleep 0.05; done; " +
        PIXOR_ALBUM_BINARY + " import second.png 5 >import.txt 2>&1; echo $? >>status.txt; " +
        "wait $!; echo $? >>status.txt";
    ASSERT_EQ(run_command(both), 0);
    EXPECT_EQ(text_of(read_file("status.txt")), "0\n0\n")
        << text_of(read_file("import.txt")) << text_of(read_file("errors.txt"));
    std::map<int, std::string> slots = listed_slots();
    EXPECT_EQ(slots, (std::map<int, std::string>{
                         {0, slot_file(0)}, {5, slot_file(5)}, {9, slot_file(9)}}));
    EXPECT_TRUE(read_file(slot_file(0)) == first_tiles());
    EXPECT_TRUE(read_file(slot_file(5)) == second_tiles());
    auto shots = read_screenshots({"slot 5"});
    EXPECT_EQ(compare(shots["slot 5"], view(second_tiles(), 0)), "");
}

// While another program holds the lock past the 10 s a writer waits, SAVE
// and import each fail with one line and change nothing; a lock let go
// within the wait is waited for.
TEST_F(AlbumLockTest, AWriterWaitsForTheLockAndGivesUpWithOneLine) {
    copy_background();
    ASSERT_EQ(run_album("import first.png 9").status, 0);
    auto before = directory_files();
    int lock = -1;
    ASSERT_EQ(take_album_lock("ALBUM.DAT", 0, &lock), ALBUM_LOCK_TAKEN);
    write_file("script.txt", bytes_of(slot_click(3) + SAVE + QUIT));
    std::string both = std::string(PIXOR_BINARY) +
                       " --headless --script script.txt >console.txt 2>errors.txt </dev/null & " +
                       PIXOR_ALBUM_BINARY + " import second.png 5 >import.txt 2>&1; " +
                       "echo $? >>status.txt; wait $!; echo $? >>status.txt";
    ASSERT_EQ(run_command(both), 0);
    EXPECT_EQ(text_of(read_file("status.txt")), "1\n1\n");
    EXPECT_EQ(text_of(read_file("import.txt")),
              "pixor-album: import: slot 5 unchanged: another program is writing this album\n");
    EXPECT_EQ(text_of(read_file("errors.txt")),
              "pixor: cannot write ALBUM.DAT: another program is writing this album\n");
    EXPECT_EQ(text_of(read_file("console.txt")), "Thanks for using PIXOR V1.3\n");
    for (const char *file : {"ALBUM.DAT", "GBPIC009.DAT"})
        EXPECT_TRUE(read_file(file) == before[file]) << file;
    EXPECT_FALSE(file_exists(slot_file(3)));
    EXPECT_FALSE(file_exists(slot_file(5)));

    std::thread holder([lock] {
        usleep(1'000'000);
        release_album_lock(lock);
    });
    AlbumRun waited = run_album("import second.png 5");
    holder.join();
    EXPECT_EQ(waited.status, 0) << waited.errors;
    EXPECT_EQ(listed_slots().size(), 2u);
}

// Under the lock a writer removes the hidden temporary files that killed
// writers of the album's files left (SAVE's own files' only), and a staged
// picture ("GBPICnnn.NEW") that the album does not name, whichever slot it
// changes. Other hidden files, an export's among them, and a staged picture
// the album names (an import killed after the album named it) stay.
TEST_F(AlbumLockTest, AWriterRemovesWhatKilledWritersLeft) {
    copy_background();
    const std::vector<std::string> leftovers = {".ALBUM.DAT.Ab12Cd", ".GBPIC003.DAT.x9Y8z7",
                                                ".GBPIC007.NEW.qwerty", "GBPIC007.NEW"};
    const std::vector<std::string> kept = {".GBPIC003.BMP.abcdef", ".ALBUM.DAT.toolong7",
                                           ".ALBUM.DAT.lock", ".notes", "GBPIC009.NEW"};
    struct Case {
        const char *writer;
        std::string command;
        std::vector<std::string> removed;
    } cases[] = {
        {"import", std::string(PIXOR_ALBUM_BINARY) + " import first.png 1", leftovers},
        {"SAVE",
         std::string(PIXOR_BINARY) + " --headless --script script.txt",
         {".ALBUM.DAT.Ab12Cd", ".GBPIC003.DAT.x9Y8z7", ".GBPIC007.NEW.qwerty", "GBPIC007.NEW"}},
    };
    write_file("script.txt", bytes_of(SAVE + QUIT));
    // Slot 9's new picture, staged and named by the album.
    std::vector<uint8_t> index(602, 0);
    index[0] = 40;
    index[2 + 15 * 9] = 5760 & 0xFF;
    index[2 + 15 * 9 + 1] = 5760 >> 8;
    std::memcpy(&index[2 + 15 * 9 + 2], "GBPIC009.NEW", 12);
    write_file("ALBUM.DAT", index);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.writer);
        for (const std::string &name : leftovers) write_file(name, bytes_of("left"));
        for (const std::string &name : kept) write_file(name, bytes_of("kept"));
        ASSERT_EQ(run_command(c.command + " >/dev/null 2>&1 </dev/null"), 0);
        for (const std::string &name : leftovers) {
            bool removed = std::find(c.removed.begin(), c.removed.end(), name) != c.removed.end();
            EXPECT_EQ(file_exists(name), !removed) << name;
        }
        for (const std::string &name : kept) EXPECT_TRUE(file_exists(name)) << name;
        EXPECT_EQ(listed_slots()[9], "GBPIC009.NEW");
    }
}

// Where no lock can be had (here a directory stands under the lock file's
// name), import and SAVE go on as before there was a lock, and leave the
// hidden files alone: another writer may be using them.
TEST_F(AlbumLockTest, WhereNoLockCanBeHadWritersGoOn) {
    copy_background();
    write_blank_album();
    ASSERT_EQ(mkdir(".ALBUM.DAT.lock", 0755), 0);
    write_file(".ALBUM.DAT.Ab12Cd", bytes_of("in use"));
    AlbumRun import = run_album("import first.png 1");
    EXPECT_EQ(import.status, 0) << import.errors;
    ProgramRun save = run_program(slot_click(1) + slot_click(0) + SAVE + QUIT);
    EXPECT_EQ(save.status, 0) << save.errors;
    EXPECT_EQ(save.errors, "");
    EXPECT_EQ(listed_slots().size(), 2u);
    EXPECT_TRUE(read_file(slot_file(0)) == first_tiles());
    EXPECT_TRUE(file_exists(".ALBUM.DAT.Ab12Cd"));
}

} // namespace
