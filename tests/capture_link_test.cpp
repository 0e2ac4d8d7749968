// SPDX-License-Identifier: GPL-3.0-or-later
// --link capture: a Game Boy replayed from a capture, from its file in
// virtual time and live from a stand-in board in real time, gives the
// album the pictures the same capture gives replayed through --link exec:.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "tests/support/program_run.h"
#include "tests/support/stand_in_board.h"

namespace {

const std::string CAPTURES = std::string(PIXOR_FIXTURES) + "/captures/";
const std::string REPLAY = std::string(PIXOR_HELPERS) + "/replay_capture.py";
const char *const CAPTURE_NAMES[] = {"game-boy-camera", "pokemon-trading-cards",
                                     "nakayoshi-cooking-series-1-oishii-cake-ya-san"};

// OK, every print, the space bar, SAVE to slot 0, QUIT.
const std::string RECEIVE_AND_SAVE =
    click(280, 47) + "wait prints\nkey tap space\nwait 20\n" + click(280, 81) + click(280, 64);

class CaptureLinkTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        copy_background();
        write_blank_album();
    }
    // The picture slot 0 holds after a reception from the peer.
    std::vector<uint8_t> saved(const std::string &link, ProgramRun *run) {
        unlink("GBPIC000.DAT");
        *run = run_program(RECEIVE_AND_SAVE, "--link '" + link + "'");
        return read_file("GBPIC000.DAT");
    }
};

TEST_F(CaptureLinkTest, FileAndBoardGiveWhatExecGives) {
    for (const char *name : CAPTURE_NAMES) {
        SCOPED_TRACE(name);
        std::string file = CAPTURES + name + ".txt";
        ProgramRun exec, from_file, from_board;
        std::vector<uint8_t> expected =
            saved("exec:" + system_python() + " " + REPLAY + " " + file + " report polls=3", &exec);
        ASSERT_EQ(exec.status, 0) << exec.errors;
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(saved("capture:" + file, &from_file), expected);
        EXPECT_EQ(from_file.status, 0);
        EXPECT_EQ(from_file.errors, "");

        // Live, at eight times the Game Boy's clock on both sides; the board
        // pulled out at its end finishes the Game Boy.
        StandInBoardOptions options;
        options.lines = capture_lines(file);
        options.link_hz = 8 * 8192;
        options.byte_gap_ns = 30'000;
        StandInBoard board(options);
        board.start();
        EXPECT_EQ(saved("capture:" + board.path() + ",clock=65536,gap=30", &from_board), expected);
        EXPECT_EQ(from_board.status, 0);
        EXPECT_NE(from_board.errors.find("pixor: capture: " + board.path() + " went away"),
                  std::string::npos)
            << from_board.errors;
    }
}

// Lines that are not packets are skipped, ten named (control bytes
// escaped, as they reach the window's title too) and then a count; a packet
// with a wrong checksum goes to PIXOR as it is ("Data.out" has it).
TEST_F(CaptureLinkTest, SkippedLinesAreNamedUpToTen) {
    std::string text = "88 33 \x1B]0;owned\x07\n";
    for (int n = 1; n < 12; ++n) text += "88 33 zz\n";
    text += "88 33 0F 00 00 00 10 00 81 00\n";
    for (const std::string &line : capture_lines(CAPTURES + "game-boy-camera.txt"))
        text += line + "\n";
    write_file("odd.txt", bytes_of(text));
    ProgramRun dumped;
    std::vector<uint8_t> picture = saved("capture:odd.txt", &dumped);
    EXPECT_EQ(picture.size(), 5760u);
    std::string expected =
        "pixor: capture: odd.txt:1: '\\x1B]0;owned\\x07' is not a hex byte: line skipped\n";
    for (int n = 2; n <= 10; ++n)
        expected += "pixor: capture: odd.txt:" + std::to_string(n) +
                    ": 'zz' is not a hex byte: line skipped\n";
    expected += "pixor: capture: 2 more problems in odd.txt not shown\n";
    EXPECT_EQ(dumped.errors, expected);

    // The dump of that reception, replayed, gives the same picture.
    ProgramRun with_dump = run_program(click(280, 47) + "wait prints\nkey tap space\nwait 20\n" +
                                           click(20, 61) + click(280, 98) + click(280, 64),
                                       "--link capture:odd.txt");
    ASSERT_EQ(with_dump.status, 0) << with_dump.errors;
    ASSERT_TRUE(file_exists("Data.out"));
    std::string dump = text_of(read_file("Data.out"));
    EXPECT_NE(dump.find("016 00010000"), std::string::npos); // the wrong checksum's 0x10
    ProgramRun replayed;
    EXPECT_EQ(saved("capture:Data.out", &replayed), picture);
    EXPECT_EQ(replayed.errors, "");
}

// A FIFO is read as it comes: in virtual time the machine waits for its
// writer's pauses, and its end finishes the Game Boy.
TEST_F(CaptureLinkTest, AFifoIsReadAsItComes) {
    std::vector<std::string> lines = capture_lines(CAPTURES + "game-boy-camera.txt");
    ASSERT_EQ(mkfifo("session", 0600), 0);
    std::thread writer([&] {
        FILE *fifo = std::fopen("session", "w");
        for (size_t n = 0; n < lines.size(); ++n) {
            std::fprintf(fifo, "%s\n", lines[n].c_str());
            if (n == lines.size() / 2) {
                std::fflush(fifo);
                usleep(500'000);
            }
        }
        std::fclose(fifo);
    });
    ProgramRun run;
    std::vector<uint8_t> picture = saved("capture:session", &run);
    writer.join();
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    ProgramRun from_file;
    EXPECT_EQ(picture, saved("capture:" + CAPTURES + "game-boy-camera.txt", &from_file));
}

// A capture that cannot be had: one line, status 1, before the screen.
TEST_F(CaptureLinkTest, UnavailableCapturesSayWhy) {
    struct Case {
        const char *link;
        int status;
        const char *says;
    } cases[] = {
        {"capture:missing.txt", 1, "pixor: cannot read missing.txt: No such file or directory"},
        {"capture:/dev/ttyPIXOR-NONE", 1, "pixor: no such device /dev/ttyPIXOR-NONE ("},
        {"capture:/dev/null", 1, "pixor: /dev/null is not a terminal"},
        {"capture:odd.txt,speed=3", 1, "pixor: unknown capture option 'speed=3'"},
        {"capture:odd.txt,clock=0", 1, "pixor: bad value in capture option 'clock=0'"},
    };
    write_file("odd.txt", bytes_of("\n"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        RunResult run = run_pixor_binary(std::string("--headless --link ") + c.link);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output.rfind(c.says, 0), 0u) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
}

// Packets that come while PIXOR does not listen wait, up to 1 MiB: beyond
// that the oldest go, said once as it happens and counted at the end.
TEST_F(CaptureLinkTest, PacketsWaitingForPixorAreBounded) {
    std::string band = "88 33 04 00 80 02";
    for (int n = 0; n < 640; ++n) band += " 00";
    band += " 86 00 00 00";
    StandInBoardOptions options;
    options.lines.assign(1940, band); // 1940 packets of 650 bytes: 1.2 MiB
    options.baud = 100'000'000;
    options.link_hz = 100'000'000;
    options.byte_gap_ns = 0;
    options.reset_ns = 0;
    options.stay = true;
    StandInBoard board(options);
    board.start();
    ProgramRun run = run_program("wait 3000\nquit\n", "--link capture:" + board.path());
    EXPECT_EQ(run.status, 0) << run.errors;
    // 1 MiB holds 1613 of them, 1612 and the one that came last.
    EXPECT_EQ(run.errors, "pixor: capture: more than 1 MiB of packets came while PIXOR was not "
                          "listening: the oldest are dropped\n"
                          "pixor: capture: 327 packets dropped in all\n");
}

// A board pulled out and plugged in again under the same name (a link in
// /dev/serial/by-id/ does that): said on stderr both times, and what comes
// after is received too.
TEST_F(CaptureLinkTest, BoardPluggedInAgainIsReadAgain) {
    std::vector<std::string> lines = capture_lines(CAPTURES + "game-boy-camera.txt");
    StandInBoardOptions options;
    options.link_hz = 8 * 8192;
    options.byte_gap_ns = 30'000;
    size_t half = lines.size() / 2;
    options.lines.assign(lines.begin(), lines.begin() + long(half));
    StandInBoard first(options);
    ASSERT_EQ(symlink(first.path().c_str(), "board"), 0);
    options.lines.assign(lines.begin() + long(half), lines.end());
    options.reset_ns = 0;
    StandInBoard second(options);
    first.start();
    ProgramRun run;
    std::thread swap([&] {
        first.wait();
        usleep(300'000);
        unlink("board");
        symlink(second.path().c_str(), "board");
        second.start();
        second.wait();
    });
    // Received until the space bar, pressed once both halves are in.
    std::string steps = click(280, 47) + "wait prints\nwait 4000\nkey tap space\nwait 20\n" +
                        click(280, 81) + click(280, 64);
    run = run_program(steps, "--link capture:board,clock=65536,gap=30");
    swap.join();
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("pixor: capture: board went away (unplugged?)"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("pixor: capture: board is back: reading it again"), std::string::npos)
        << run.errors;
    EXPECT_EQ(read_file("GBPIC000.DAT").size(), 5760u);
}

} // namespace
