// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album capture live from a board: a stand-in board on a pseudo
// terminal gives the pictures its capture file gives, an unplug keeps what
// came, the device's errors are one line each, and an endless stream is
// read in bounded memory and left at once on a signal.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/printer_packet.h"
#include "common/serial_device.h"
#include "tests/support/album_support.h"
#include "tests/support/packets.h"
#include "tests/support/stand_in_board.h"

namespace {

const std::string CAPTURES = PIXOR_FIXTURES "/captures/";
const char *const CAPTURE_NAMES[] = {"game-boy-camera", "pokemon-trading-cards",
                                     "nakayoshi-cooking-series-1-oishii-cake-ya-san"};

// The PNG files in a directory, in the order of their number.
std::vector<std::string> pictures_in(const std::string &directory) {
    std::vector<std::pair<int, std::string>> found;
    if (DIR *listing = opendir(directory.c_str())) {
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            size_t dash = name.rfind('-'), dot = name.rfind(".png");
            if (dash == std::string::npos || dot == std::string::npos || dot + 4 != name.size())
                continue;
            found.emplace_back(std::stoi(name.substr(dash + 1, dot - dash - 1)),
                               directory + "/" + name);
        }
        closedir(listing);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto &item : found) names.push_back(item.second);
    return names;
}

// A PNG's height, from its header; -1 when it is not a PNG.
int png_height(const std::string &path) {
    std::vector<uint8_t> bytes = read_file(path);
    if (bytes.size() < 24 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return -1;
    return bytes[20] << 24 | bytes[21] << 16 | bytes[22] << 8 | bytes[23];
}

// A board paced eight times as fast as a Game Boy clocks, so that the three
// sessions take seconds; the serial rate is the board's own.
StandInBoardOptions fast_board(const std::string &name) {
    StandInBoardOptions options;
    options.lines = capture_lines(CAPTURES + name + ".txt");
    options.link_hz = 8 * 8192;
    options.byte_gap_ns = 30'000;
    return options;
}

// pixor-album started with its streams in files, not waited for.
struct Started {
    pid_t pid = -1;
    int status = -1;
    rusage usage{};
    double seconds = 0; // from the signal (or the start) to its end

    void start(const std::vector<std::string> &words) {
        pid = fork();
        if (pid == 0) {
            int out = open("album-out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int errors = open("album-errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(errors, 2);
            // Memory freed is given back at once, as without the sanitizer.
            setenv("ASAN_OPTIONS", "quarantine_size_mb=0:thread_local_quarantine_size_kb=0", 1);
            std::vector<char *> argv;
            std::string binary = PIXOR_ALBUM_BINARY;
            argv.push_back(binary.data());
            std::vector<std::string> copy = words;
            for (std::string &word : copy) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
    }
    void end(int signal_number) {
        auto begin = std::chrono::steady_clock::now();
        if (signal_number != 0) kill(pid, signal_number);
        wait4(pid, &status, 0, &usage);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
};

class AlbumBoardTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
    }
};

// From the stand-in, each shared capture gives the pictures its file gives,
// named after the time the capture began.
TEST_F(AlbumBoardTest, BoardGivesThePicturesOfItsFile) {
    for (const char *name : CAPTURE_NAMES) {
        SCOPED_TRACE(name);
        std::string file = CAPTURES + name + ".txt";
        ASSERT_EQ(run_command("rm -rf from-file from-board && mkdir from-file from-board"), 0);
        AlbumRun from_file = run_album("capture " + file + " --split --out from-file");
        ASSERT_EQ(from_file.status, 0) << from_file.errors;
        StandInBoard board(fast_board(name));
        board.start();
        AlbumRun from_board = run_album("capture " + board.path() + " --split --out from-board");
        EXPECT_EQ(from_board.status, 0) << from_board.errors;
        EXPECT_EQ(from_board.errors, "");
        std::vector<std::string> expected = pictures_in("from-file"),
                                 got = pictures_in("from-board");
        ASSERT_EQ(got.size(), expected.size());
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].rfind("from-board/capture-20", 0), 0u) << got[0];
        EXPECT_EQ(line_count(from_board.output), int(got.size())) << from_board.output;
        std::vector<PngRead> a = read_pngs(expected), b = read_pngs(got);
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_TRUE(a[k].pixels == b[k].pixels) << "picture " << k + 1;
            EXPECT_EQ(a[k].text.at("Prints"), b[k].text.at("Prints"));
        }
    }
}

// Pulled out in the middle of a print: every complete print is kept, and
// what came of the one cut off, marked partial. Into the album, slot by
// slot, and never over a slot in use.
TEST_F(AlbumBoardTest, UnplugKeepsCompletePrintsAndThePartialOne) {
    StandInBoardOptions options = fast_board("pokemon-trading-cards");
    // Cut after the fourth data packet following the second print.
    int prints = 0, data = 0;
    for (size_t n = 0; n < options.lines.size() && options.unplug_after == SIZE_MAX; ++n) {
        const std::string &line = options.lines[n];
        if (line.rfind("88 33 02", 0) == 0) ++prints;
        if (prints == 2 && line.rfind("88 33 04", 0) == 0 && ++data == 4)
            options.unplug_after = n + 1;
    }
    ASSERT_NE(options.unplug_after, SIZE_MAX);
    ASSERT_EQ(run_command("mkdir whole && head -n " + std::to_string(options.unplug_after) + " " +
                          CAPTURES + "pokemon-trading-cards.txt > cut.txt"),
              0);
    AlbumRun file = run_album("capture cut.txt --split --out whole");
    ASSERT_EQ(file.status, 0) << file.errors;
    std::vector<std::string> complete = pictures_in("whole");
    ASSERT_FALSE(complete.empty());

    StandInBoard board(options);
    board.start();
    ASSERT_EQ(mkdir("live", 0777), 0);
    AlbumRun live = run_album("capture " + board.path() + " --split --out live");
    EXPECT_EQ(live.status, 0) << live.errors;
    std::vector<std::string> got = pictures_in("live");
    ASSERT_EQ(got.size(), complete.size() + 1) << live.output;
    std::vector<PngRead> a = read_pngs(complete), b = read_pngs(got);
    for (size_t k = 0; k < a.size(); ++k) EXPECT_TRUE(a[k].pixels == b[k].pixels) << k + 1;
    PngRead partial = b.back();
    EXPECT_EQ(partial.height, 4 * 16);
    EXPECT_EQ(partial.text.at("Comment"), "partial: its print packet never came");
    std::string last = live.output.substr(live.output.rfind('\n', live.output.size() - 2) + 1);
    EXPECT_NE(last.find("64 lines"), std::string::npos) << last;
    EXPECT_NE(last.find("(partial: its print packet never came)"), std::string::npos) << last;

    // Into the album: refused before anything is read when the first slot
    // is in use; stopped at a later one in use, what came before stored.
    write_blank_album();
    ASSERT_EQ(run_album("import live/" + got[0].substr(5) + " 3").status, 0);
    StandInBoard second(options);
    second.start();
    AlbumRun refused = run_album("capture " + second.path() + " --split --to-album 3");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors.rfind(
                  "pixor-album: capture: slot 3 holds a picture: --replace replaces it", 0),
              0u)
        << refused.errors;
    EXPECT_EQ(line_count(refused.errors), 1);
    StandInBoard third(options);
    third.start();
    AlbumRun stopped = run_album("capture " + third.path() + " --split --to-album 2");
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.output.rfind("slot 2: ", 0), 0u) << stopped.output;
    EXPECT_EQ(stopped.errors.rfind("pixor-album: capture: slot 3 holds a picture", 0), 0u)
        << stopped.errors;
    // What slot 3 could not take is kept beside the album, and named.
    const std::string beside = "pixor-album: capture: picture 2 written to ";
    size_t named = stopped.errors.find(beside);
    ASSERT_NE(named, std::string::npos) << stopped.errors;
    std::string kept = stopped.errors.substr(named + beside.size());
    kept = kept.substr(0, kept.find(' '));
    EXPECT_EQ(kept.rfind("capture-20", 0), 0u) << kept;
    EXPECT_EQ(png_height(kept), read_pngs({got[1]})[0].height);
    StandInBoard fourth(options);
    fourth.start();
    AlbumRun replaced = run_album("capture " + fourth.path() + " --split --to-album 2 --replace");
    EXPECT_EQ(replaced.status, 0) << replaced.errors;
    EXPECT_EQ(line_count(replaced.output), int(got.size())) << replaced.output;
}

// SIGTERM and SIGINT end a live capture within a second, by that signal,
// with what was printed written; --idle ends it after a quiet spell.
TEST_F(AlbumBoardTest, SignalsAndIdleEndALiveCapture) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        StandInBoardOptions options = fast_board("game-boy-camera");
        options.stay = true;
        StandInBoard board(options);
        board.start();
        ASSERT_EQ(run_command("rm -rf out && mkdir out"), 0);
        Started capture;
        capture.start({"capture", board.path(), "--out", "out"});
        board.wait();
        for (int waited = 0; waited < 5000 && pictures_in("out").empty(); waited += 20)
            usleep(20'000);
        capture.end(signal_number);
        EXPECT_TRUE(WIFSIGNALED(capture.status) && WTERMSIG(capture.status) == signal_number);
        EXPECT_LT(capture.seconds, 1.0);
        EXPECT_EQ(pictures_in("out").size(), 1u);
        EXPECT_EQ(line_count(text_of(read_file("album-out.txt"))), 1);
    }
    StandInBoardOptions options = fast_board("game-boy-camera");
    options.stay = true;
    StandInBoard board(options);
    board.start();
    AlbumRun idle = run_album("capture " + board.path() + " --idle 1 --out .");
    EXPECT_EQ(idle.status, 0) << idle.errors;
    EXPECT_EQ(idle.errors, "pixor-album: capture: no packet for 1 s: done\n");
    EXPECT_EQ(line_count(idle.output), 1);
}

// Prints of blank paper only (margins 0xFF: 480 lines each) at --scale 16.
// No picture is taller than 32768 rows, whatever the scale: the print that
// would make it taller begins the next. A signal in the middle of a burst
// of them ends the capture at once, by that signal, every picture named
// written whole (the goal is a second; bounded generously here, the fault
// was a minute and a half).
TEST_F(AlbumBoardTest, ABurstOfPrintsEndsAtASignal) {
    auto line = [](uint8_t command, const std::vector<uint8_t> &data) {
        std::string text;
        for (uint8_t byte : link_packet(command, data)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", unsigned(byte));
            text += hex;
        }
        return text + "\n";
    };
    std::string blank = line(PRINTER_INITIALISE, {}) + line(PRINTER_DATA, {}) +
                        line(PRINTER_PRINT, {1, 0xFF, 0xE4, 0x40});
    std::string ten, burst;
    for (int n = 0; n < 10; ++n) ten += blank;
    for (int n = 0; n < 60; ++n) burst += blank;
    write_file("ten.txt", bytes_of(ten));
    struct Case {
        const char *scale;
        std::vector<int> heights;
    } cases[] = {{"1", {4800}}, {"16", {4 * 480 * 16, 4 * 480 * 16, 2 * 480 * 16}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        ASSERT_EQ(run_command("rm -rf out && mkdir out"), 0);
        AlbumRun run = run_album(std::string("capture ten.txt --out out --scale ") + c.scale);
        EXPECT_EQ(run.status, 0) << run.errors;
        std::vector<int> heights;
        for (const std::string &file : pictures_in("out")) heights.push_back(png_height(file));
        EXPECT_EQ(heights, c.heights);
    }

    ASSERT_EQ(mkfifo("stream", 0600), 0);
    ASSERT_EQ(mkdir("live", 0777), 0);
    Started capture;
    capture.start({"capture", "stream", "--scale", "16", "--out", "live"});
    int fd = open("stream", O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, burst.data(), burst.size()), ssize_t(burst.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    capture.end(SIGINT);
    close(fd);
    EXPECT_TRUE(WIFSIGNALED(capture.status) && WTERMSIG(capture.status) == SIGINT)
        << capture.status;
    EXPECT_LT(capture.seconds, 3.0);
    std::istringstream said(text_of(read_file("album-out.txt")));
    int named = 0;
    for (std::string told; std::getline(said, told); ++named) {
        std::string file = told.substr(0, told.find(':'));
        int height = png_height(file);
        EXPECT_GT(height, 0) << told;
        EXPECT_LE(height, 32768) << told;
    }
    EXPECT_GT(named, 0);
    EXPECT_EQ(text_of(read_file("album-errors.txt")), "");
}

// Each way a device cannot be had: one line saying what to do, status 1.
TEST_F(AlbumBoardTest, DeviceErrorsSayWhatToDo) {
    StandInBoardOptions options;
    options.stay = true;
    StandInBoard board(options);
    std::string held_error;
    int held = serial_open(board.path(), SERIAL_DEFAULT_BAUD, &held_error);
    ASSERT_GE(held, 0) << held_error;
    struct Case {
        std::string arguments;
        std::string says;
    } cases[] = {
        {"capture /dev/ttyPIXOR-NONE", "capture: no such device /dev/ttyPIXOR-NONE ("},
        {"capture /dev/null", "capture: /dev/null is not a terminal"},
        {"capture " + board.path(), "capture: " + board.path() + " is in use by another program"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        AlbumRun run = run_album(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(line_count(run.errors), 1) << run.errors;
        EXPECT_EQ(run.errors.rfind("pixor-album: " + c.says, 0), 0u) << run.errors;
    }
    serial_close(held);

    // Without permission: as a user who is not the device's owner nor in its
    // group (root passes every permission, so root runs it as nobody).
    StandInBoard locked(options);
    ASSERT_EQ(chmod(locked.path().c_str(), 0600), 0);
    std::string as_user =
        getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    if (getuid() != 0) {
        ASSERT_EQ(chmod(locked.path().c_str(), 0), 0);
    }
    std::string errors;
    int status = run_command(
        as_user + PIXOR_ALBUM_BINARY + " capture " + locked.path() + " --out /tmp 2>&1", &errors);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(line_count(errors), 1) << errors;
    EXPECT_EQ(errors.rfind("pixor-album: capture: permission denied on " + locked.path() +
                               ": join the group ",
                           0),
              0u)
        << errors;
    EXPECT_NE(errors.find("then log in again"), std::string::npos);
}

// An endless stream (a FIFO that never ends: one line without an end, then
// packets whose print never comes) is read in bounded memory, and a signal
// ends the reading at once.
TEST_F(AlbumBoardTest, EndlessStreamInBoundedMemory) {
    ASSERT_EQ(mkfifo("stream", 0600), 0);
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open("stream", O_WRONLY);
        std::string endless(1 << 16, 'a');
        for (int n = 0; n < 100; ++n)
            if (write(fd, endless.data(), endless.size()) < 0) _exit(0);
        std::string packet = "\n88 33 04 00 04 00 01 02 03 04 12 00 00 00\n";
        std::string many;
        while (many.size() < (1 << 16)) many += packet;
        for (;;)
            if (write(fd, many.data(), many.size()) < 0) _exit(0);
    }
    Started capture;
    capture.start({"capture", "stream", "--out", "."});
    std::this_thread::sleep_for(std::chrono::seconds(3));
    capture.end(SIGTERM);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_TRUE(WIFSIGNALED(capture.status) && WTERMSIG(capture.status) == SIGTERM)
        << capture.status;
    EXPECT_LT(capture.seconds, 1.0);
    std::string errors = text_of(read_file("album-errors.txt"));
    // ru_maxrss is in KiB. A sanitizer's runtime takes its own memory (its
    // quarantine of freed memory is off in the child): beyond what the same
    // build takes for an empty file.
    long limit = 16 * 1024;
    if (SANITIZED) {
        write_file("empty.txt", {});
        Started empty;
        empty.start({"capture", "empty.txt"});
        empty.end(0);
        limit += empty.usage.ru_maxrss;
    }
    EXPECT_LT(capture.usage.ru_maxrss, limit);
    EXPECT_EQ(errors.find("pixor-album: capture: stream:1: longer than any packet"), 0u) << errors;
    // The partial print of the data packets is written at the end.
    EXPECT_EQ(pictures_in(".").size(), 1u) << errors;
}

} // namespace
