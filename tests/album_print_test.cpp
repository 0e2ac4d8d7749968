// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album print: a slot's picture or a PNG on the stand-in printer board,
// as prints of nine bands with the options' bytes; the board's errors, an
// unplug, a silent board and Ctrl+C, each with one line.
#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "common/printer_board.h"
#include "tests/support/album_support.h"
#include "tests/support/printer_board_support.h"

namespace {

class AlbumPrintTest : public PrinterBoardTest {
  protected:
    void SetUp() override {
        PrinterBoardTest::SetUp();
        std::memset(album, 0, sizeof album);
    }
    AlbumRun print(const std::string &what, const std::string &more = "") {
        return run_album("print " + what + " --board " + device() + " " + more);
    }
};

TEST_F(AlbumPrintTest, ASlotIsOnePrintOfNineBandsAndALongPngTwoWithTheMarginsSplit) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(3, tiles, 5760);
    {
        // The inner block ends this board's life before the second one is started on the same
        // device path.
        StandInPrinterBoard board(options());
        AlbumRun run = print("3", "--margins 2,3 --exposure 40 --palette 0x1B");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.output, "printed\n");
        EXPECT_EQ(run.errors, "");
        std::vector<StandInPrint> prints = board.prints();
        ASSERT_EQ(prints.size(), 1u);
        // A band is 640 bytes, two tile rows or 16 lines, so nine bands make up the 144 lines of a
        // slot.
        EXPECT_EQ(prints[0].bands.size(), 9 * 640u);
        // Both margins share one byte, the first in the high four bits and the second in the low
        // four: 2,3 becomes 0x23.
        EXPECT_EQ(prints[0].margins, 0x23);
        EXPECT_EQ(prints[0].palette, 0x1B);
        // The byte sent is twice the exposure: 40 gives 80 here, and the default of 32 gives 0x40
        // below.
        EXPECT_EQ(prints[0].intensity, 80);
        EXPECT_EQ(prints[0].colours, tile_pixels(tiles, 144));
        expect_clean(board);
    }
    // 36 tile rows are 288 lines, twice what one print holds, so the PNG must come out as two
    // prints.
    std::vector<uint8_t> long_picture = tile_pixels(numbered_picture(36), 288);
    make_png("long", "P", long_picture, 288);
    StandInPrinterBoard board(options());
    AlbumRun run = print("long.png", "--margins 1,4");
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<StandInPrint> prints = board.prints();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(printed_colours(prints), long_picture);
    // The margins are divided so that no gap falls between the two parts: the first print keeps
    // only the 1 before it, 0x10, and the last only the 4 after it, 0x04.
    EXPECT_EQ(prints[0].margins, 0x10);
    EXPECT_EQ(prints[1].margins, 0x04);
    // As PRINT's sliders start: exposure 32.
    EXPECT_EQ(prints[1].palette, 0xE4);
    EXPECT_EQ(prints[1].intensity, 0x40);
    expect_clean(board);
}

TEST_F(AlbumPrintTest, TheBoardsTroublesEndItWithOneLine) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(0, tiles, 5760);
    struct Case {
        const char *name;
        std::function<void(StandInPrinterOptions *)> set;
        const char *said;
    };
    // Each case changes one thing on an otherwise normal board: an error as one of its answers, a
    // disconnection partway through, or a printer that never connects.
    const Case cases[] = {
        {"paper jam", [](StandInPrinterOptions *o) { o->instead[3] = {"Error: paper jam"}; },
         "paper jam: the paper does not move"},
        {"unplugged", [](StandInPrinterOptions *o) { o->unplug_after = 4; },
         "the board has gone (unplugged?) (at band 4 of 9)"},
        {"silent", [](StandInPrinterOptions *o) { o->connects = false; },
         "no printer answers on the board"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StandInPrinterOptions o = options();
        // Has to come before the board is constructed from these options.
        c.set(&o);
        StandInPrinterBoard board(o);
        AlbumRun run = print("0");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(line_count(run.errors), 1) << run.errors;
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        // rfind with position 0 can match only at the very start, so this checks that the line
        // begins with the program, the command and the device.
        EXPECT_EQ(run.errors.rfind("pixor-album: print: " + device() + ": ", 0), 0u) << run.errors;
        // Bands may have been taken before the trouble, but none of them may have ended up as a
        // print.
        EXPECT_TRUE(board.prints().empty());
    }
    // The last board went away with its loop pass, so now the device path itself is missing.
    AlbumRun run = print("0");
    EXPECT_EQ(run.status, 1);
    // The part in brackets is taken from the actual message, so only the text before it is fixed.
    EXPECT_EQ(run.errors, "pixor-album: print: no such device " + device() +
                              run.errors.substr(run.errors.find(" (")));
}

TEST_F(AlbumPrintTest, ALateReadyStillPrintsAndUsageErrorsSayWhat) {
    std::vector<uint8_t> band = tile_pixels(numbered_picture(2), 16);
    make_png("band", "P", band, 16);
    StandInPrinterOptions o = options();
    // Two seconds late. The command has to wait this out rather than give the board up.
    o.late_ns = 2'000'000'000;
    StandInPrinterBoard board(o);
    AlbumRun run = print("band.png", "--exposure 0");
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(board.prints().size(), 1u);
    EXPECT_EQ(board.prints()[0].colours, band);
    // Exposure 0 is a real value and must reach the board as 0, not be taken for "not given" and
    // replaced by the default of 32.
    EXPECT_EQ(board.prints()[0].intensity, 0);
    expect_clean(board);

    // Mostly values just past a limit: a margin has four bits, so 16 is too much, and a palette is
    // one byte, so 0x100 is. No device "x" is needed, because status 2 shows that the arguments
    // are judged before the board is tried.
    const char *const usages[] = {"band.png",
                                  "band.png --board",
                                  "band.png --board x --margins 16,0",
                                  "band.png --board x --margins 1",
                                  "band.png --board x --exposure 64",
                                  "band.png --board x --palette 0x100",
                                  "band.png --board x --baud 0"};
    for (const char *usage : usages) {
        AlbumRun bad = run_album(std::string("print ") + usage);
        EXPECT_EQ(bad.status, 2) << usage;
        EXPECT_EQ(line_count(bad.errors), 1) << usage << ": " << bad.errors;
    }
    // From here slot 7 has no picture. That is a failed operation, status 1, and its message names
    // the slot and not the device.
    write_blank_album();
    AlbumRun empty = print("7");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.errors, "pixor-album: print: slot 7 is empty\n");
}

// Ctrl+C or SIGTERM whatever the board is doing: between two bands, waiting
// for a band the board is slow to take, or for a long print's paper.
TEST_F(AlbumPrintTest, ASignalStopsBetweenTwoPacketsAtOnceAndLeavesTheBoardUsable) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(0, tiles, 5760);
    struct Case {
        const char *name;
        int signal;
        std::function<void(StandInPrinterOptions *)> set;
        int packets;      // taken when the signal comes
        const char *said; // in the line
    };
    // In the first case the band number is left open, since bands keep moving while the signal is
    // on its way. In the second the third packet is taken but its answer is held back 4.5 seconds,
    // so band 2 is the last one done. In the third all nine bands and one more packet are in, and
    // only the paper is awaited.
    const Case cases[] = {
        {"between bands", SIGINT, [](StandInPrinterOptions *o) { o->band_ns = 200'000'000; }, 2,
         " of 9: the rest was not sent\n"},
        {"a slow band", SIGINT,
         [](StandInPrinterOptions *o) {
             o->late_packet = 3;
             o->late_ns = 4'500'000'000;
         },
         3, "stopped after band 2 of 9: the rest was not sent\n"},
        {"a long print", SIGTERM, [](StandInPrinterOptions *o) { o->print_ns = 4'500'000'000; }, 10,
         "stopped after all 9 bands: the board finishes the print by itself\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StandInPrinterOptions o = options();
        c.set(&o);
        StandInPrinterBoard board(o);
        SignalledRun run = run_and_signal(std::string(PIXOR_ALBUM_BINARY) + " print 0 --board " +
                                              device() + " >out.txt 2>err.txt",
                                          c.signal, [&] {
                                              // Returning false means that the packets never came
                                              // and no signal should be sent; the assertion on
                                              // signalled then ends the test.
                                              if (!board.wait_packets(c.packets, 10'000))
                                                  return false;
                                              // A tenth of a second lets the command get from
                                              // sending the packet into waiting for the answer,
                                              // which is where the signal should find it.
                                              usleep(100'000);
                                              return true;
                                          });
        ASSERT_TRUE(run.signalled);
        // The shell's convention for a death by signal: 130 for SIGINT, 143 for SIGTERM.
        EXPECT_EQ(run.status, 128 + c.signal);
        // Well below the 4.5 seconds the slow boards take, so a command that sat out the answer
        // before stopping would fail.
        EXPECT_LT(run.seconds, 1.5);
        std::string errors = text_of(read_file("err.txt"));
        EXPECT_EQ(line_count(errors), 1) << errors;
        EXPECT_EQ(errors.rfind("pixor-album: print: stopped after ", 0), 0u) << errors;
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
        // Only the cases stopped among the bands can show that the rest was held back; in the long
        // print everything had been sent already.
        if (c.packets < 10) {
            EXPECT_LT(board.packets_taken(), 9);
        }
        // The same board object is used again: an interrupted print must not leave it stuck
        // halfway through a packet or a picture.
        AlbumRun again = print("0");
        EXPECT_EQ(again.status, 0) << again.errors;
        std::vector<StandInPrint> prints = board.prints();
        ASSERT_FALSE(prints.empty());
        // Looks at the last print, because a long print that was interrupted may have been
        // finished by the board and come before it.
        EXPECT_EQ(prints.back().colours, tile_pixels(tiles, 144));
        // The first breach is looked up only when the check fails, so an empty list is never
        // indexed.
        EXPECT_TRUE(board.breaches().empty()) << board.breaches()[0];
    }
}

// Boards that say more than asked: a stale "Printer ready" after "Printer
// connected" or after each answer, lines while it resets for a second.
TEST_F(AlbumPrintTest, BoardsThatSayMoreThanAskedPrintWithoutABreach) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(0, tiles, 5760);
    struct Case {
        const char *name;
        std::function<void(StandInPrinterOptions *)> set;
        std::string noted = ""; // on stderr after the device
    };
    // Lines from before the printer connects are not failures: "Error: paper jam" during the reset
    // is passed over, though the same words as an answer to a band end the print. The board's own
    // note is repeated with its control bytes spelled out, \x1B as four plain characters, so that
    // it cannot retitle or clear the user's terminal.
    const Case cases[] = {
        {"one stale ready", [](StandInPrinterOptions *o) { o->stale_readies = 1; }},
        {"two stale readies", [](StandInPrinterOptions *o) { o->stale_readies = 2; }},
        {"a note with escape sequences",
         [](StandInPrinterOptions *o) { o->resetting_lines = {"\x1B]0;owned\x07v1.2 \x1B[2J"}; },
         "\\x1B]0;owned\\x07v1.2 \\x1B[2J"},
        {"slow reset, no printer yet",
         [](StandInPrinterOptions *o) {
             o->connect_ns = 1'000'000'000;
             o->resetting_lines = {"Printer not connected"};
         }},
        {"slow reset, an error yet",
         [](StandInPrinterOptions *o) {
             o->connect_ns = 1'000'000'000;
             o->resetting_lines = {"Error: paper jam"};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StandInPrinterOptions o = options();
        c.set(&o);
        StandInPrinterBoard board(o);
        AlbumRun run = print("0");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.output, "printed\n");
        // An exact match, so the cases without a note also require that the command stays silent
        // about the extra lines.
        EXPECT_EQ(run.errors,
                  c.noted.empty() ? "" : "pixor-album: " + device() + ": " + c.noted + "\n");
        ASSERT_EQ(board.prints().size(), 1u) << run.errors;
        EXPECT_EQ(board.prints()[0].colours, tile_pixels(tiles, 144));
        expect_clean(board);
    }
}

// The wrong kind of board is told at once in one line saying what to do: a
// printer-emulator board, which writes what it hears on the link, and a
// board at another rate, whose bytes are no text.
TEST_F(AlbumPrintTest, TheWrongKindOfBoardIsToldInOneLine) {
    save_slot(0, numbered_picture(18), 5760);
    // Both boards are up at the same time, each on its own path, and the cases below choose
    // between them.
    std::unique_ptr<StandInBoard> emulator = started_capture_board();
    StandInPrinterOptions o = options();
    o.connects = false;
    // Bytes that are not readable text, as a board at another rate would seem to send; with no
    // connection following, they are all the command has to judge by.
    o.resetting_lines = {"\x01\xF8\x80\x1E", "\xFF\xC0\x06x", "\x80\x80\x80"};
    StandInPrinterBoard other_rate(o);
    struct Case {
        std::string path, said;
    };
    const Case cases[] = {
        {emulator->path(), std::string(CAPTURE_BOARD_REASON) + " (pixor-album capture " +
                               emulator->path() + " reads it)"},
        {device(),
         std::string(NOISY_BOARD_REASON) + " (this end is at 250000 baud: --baud N sets another)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        AlbumRun run;
        // The run is stored from inside the timed function, so its result can be checked after the
        // time is known.
        double seconds = seconds_of([&] { run = run_album("print 0 --board " + c.path); });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "pixor-album: print: " + c.path + ": " + c.said + "\n");
        EXPECT_LT(seconds, 5);
    }
    // The command has to recognise the wrong rate by listening; not one packet may have reached
    // the board.
    EXPECT_EQ(other_rate.packets_taken(), 0);
}

} // namespace
