// SPDX-License-Identifier: GPL-3.0-or-later
// PIXOR's PRINT on the stand-in printer board (--link printer-board:):
// headless runs from the main screen, the board's prints checked against
// the picture and the sliders, its troubles reported while PIXOR goes on.
#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "common/printer_board.h"
#include "tests/support/album_support.h"
#include "tests/support/printer_board_support.h"

namespace {

const std::string PRINT = click(280, 116);
const std::string QUIT = click(280, 64) + "quit\n";
// Top margin 2, bottom margin 3, exposure 40 (the printer gets 80).
const std::string SLIDERS = "move 23 182\npress\nmove 23 174\nrelease\n"
                            "move 38 182\npress\nmove 38 171\nrelease\n"
                            "move 53 149\npress\nmove 53 140\nrelease\n";
// Speed 5: a print takes half a second on the pins in real time.
const std::string FAST = "move 8 152\npress\nmove 8 175\nrelease\n";

class PrinterBoardRunTest : public PrinterBoardTest {
  protected:
    void SetUp() override {
        PrinterBoardTest::SetUp();
        std::memset(album, 0, sizeof album);
        copy_background();
    }
    std::string link() const { return "--link printer-board:" + device(); }
};

size_t count_of(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(PrinterBoardRunTest, ThePictureReachesTheBoardInPrintsOfNineBandsWithTheSliders) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(0, tiles, 5760);
    {
        StandInPrinterBoard board(options());
        ProgramRun run =
            run_program(SLIDERS + PRINT + QUIT, link() + " --printer-output sheet.png");
        EXPECT_EQ(run.status, 0) << run.errors;
        std::vector<StandInPrint> prints = board.prints();
        ASSERT_EQ(prints.size(), 1u) << run.errors;
        EXPECT_EQ(prints[0].bands.size(), 9 * 640u);
        EXPECT_EQ(prints[0].colours, tile_pixels(tiles, 144));
        EXPECT_EQ(prints[0].margins, 0x23);
        EXPECT_EQ(prints[0].palette, 0xE4);
        EXPECT_EQ(prints[0].intensity, 80);
        expect_clean(board);
        EXPECT_NE(run.errors.find("pixor: " + device() + ": printed (9 bands)\n"),
                  std::string::npos)
            << run.errors;
        // The simulated printer printed it too.
        EXPECT_TRUE(file_exists("sheet-1.png"));
    }
    std::vector<uint8_t> long_tiles = numbered_picture(36);
    save_slot(0, long_tiles, 11520);
    StandInPrinterBoard board(options());
    ProgramRun run = run_program(SLIDERS + PRINT + QUIT, link());
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<StandInPrint> prints = board.prints();
    ASSERT_EQ(prints.size(), 2u) << run.errors;
    EXPECT_EQ(printed_colours(prints), tile_pixels(long_tiles, 288));
    EXPECT_EQ(prints[0].margins, 0x20);
    EXPECT_EQ(prints[1].margins, 0x03);
    EXPECT_EQ(prints[1].intensity, 80);
    expect_clean(board);
}

TEST_F(PrinterBoardRunTest, AnErrorLineIsShownAndTheNextPrintGoesThrough) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(0, tiles, 5760);
    StandInPrinterOptions o = options();
    o.instead[3] = {"Error: paper jam"};
    StandInPrinterBoard board(o);
    ProgramRun run = run_program(PRINT + PRINT + QUIT, link());
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string prefix = "pixor: " + device() + ": ";
    EXPECT_NE(run.errors.find(prefix + "Error: paper jam\n"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(prefix + "the print stopped: paper jam: the paper does not move"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("(at band 3 of 9)\n"), std::string::npos) << run.errors;
    // The second job waited its turn, and the board was started again for it.
    std::vector<StandInPrint> prints = board.prints();
    ASSERT_EQ(prints.size(), 1u) << run.errors;
    EXPECT_EQ(prints[0].colours, tile_pixels(tiles, 144));
    EXPECT_EQ(board.openings(), 2);
    EXPECT_EQ(count_of(run.errors, prefix + "printed (9 bands)"), 1u) << run.errors;
}

// A board on a pseudo terminal is never opened again by its name: another
// board (or a user's terminal) under it is left alone, with one line.
TEST_F(PrinterBoardRunTest, AnUnpluggedBoardIsReportedAndAnotherInItsPlaceIsLeftAlone) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(0, tiles, 5760);
    StandInPrinterOptions o = options();
    o.unplug_after = 4;
    auto board = std::make_unique<StandInPrinterBoard>(o);
    ProgramRun run;
    std::thread pixor([&] {
        run = run_program(FAST + PRINT + "wait 4000\n" + PRINT + QUIT, "--realtime " + link());
    });
    bool unplugged = board->wait_packets(4, 20'000);
    usleep(300'000);
    board.reset();
    StandInPrinterBoard other(options());
    pixor.join();
    ASSERT_TRUE(unplugged);
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string prefix = "pixor: " + device() + ": ";
    EXPECT_NE(run.errors.find(
                  prefix + "the print stopped: the board has gone (unplugged?) (at band 4 of 9)"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(prefix + "the print is not printed: " + device() +
                              " is another terminal now, not the board's"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(other.openings(), 0) << run.errors;
    EXPECT_TRUE(other.prints().empty());
}

TEST_F(PrinterBoardRunTest, LateAndSilentBoardsNeverHoldUpTheScreen) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(0, tiles, 5760);
    const std::string prefix = "pixor: " + device() + ": ";
    {
        StandInPrinterOptions o = options();
        o.late_ns = 2'000'000'000;
        o.late_packet = 3;
        StandInPrinterBoard board(o);
        ProgramRun run = run_program(PRINT + QUIT, link());
        EXPECT_EQ(run.status, 0) << run.errors;
        ASSERT_EQ(board.prints().size(), 1u) << run.errors;
        EXPECT_EQ(board.prints()[0].colours, tile_pixels(tiles, 144));
        expect_clean(board);
        // The script had ended (QUIT) while the board still printed.
        size_t waiting = run.errors.find(prefix + "waiting for the board to print 1 job\n");
        EXPECT_NE(waiting, std::string::npos) << run.errors;
        EXPECT_GT(run.errors.find(prefix + "printed (9 bands)"), waiting) << run.errors;
    }
    StandInPrinterOptions o = options();
    o.connects = false;
    StandInPrinterBoard board(o);
    ProgramRun run = run_program(PRINT + QUIT, link());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find(prefix + "waiting for the board to print 1 job\n"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(prefix + "the print stopped: no printer answers on the board"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(board.packets_taken(), 0);
    EXPECT_TRUE(board.breaches().empty());
}

// SIGTERM while the board prints: between two bands, waiting for a band the
// board is slow to take, or for a long print's paper.
TEST_F(PrinterBoardRunTest, ASignalEndsTheRunBetweenTwoPacketsAndAMissingBoardIsOneLine) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(0, tiles, 5760);
    struct Case {
        const char *name;
        std::function<void(StandInPrinterOptions *)> set;
        int packets; // taken when the signal comes
    };
    const Case cases[] = {
        {"between bands", [](StandInPrinterOptions *o) { o->band_ns = 300'000'000; }, 2},
        {"a slow band",
         [](StandInPrinterOptions *o) {
             o->late_packet = 3;
             o->late_ns = 4'500'000'000;
         },
         3},
        {"a long print", [](StandInPrinterOptions *o) { o->print_ns = 4'500'000'000; }, 10},
    };
    write_file("script.txt", bytes_of(PRINT + QUIT));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StandInPrinterOptions o = options();
        c.set(&o);
        StandInPrinterBoard board(o);
        SignalledRun run =
            run_and_signal(std::string(PIXOR_BINARY) + " --headless --script script.txt " + link() +
                               " >console.txt 2>errors.txt",
                           SIGTERM, [&] {
                               if (!board.wait_packets(c.packets, 20'000)) return false;
                               usleep(100'000);
                               return true;
                           });
        ASSERT_TRUE(run.signalled);
        EXPECT_EQ(run.status, 128 + SIGTERM);
        EXPECT_LT(run.seconds, 1.5);
        std::string errors = text_of(read_file("errors.txt"));
        EXPECT_NE(errors.find("the run ended by a signal: the print stopped between two packets"),
                  std::string::npos)
            << errors;
        if (c.packets < 10) {
            EXPECT_LT(board.packets_taken(), 9);
        }
        expect_clean(board);
    }

    RunResult missing = run_pixor_binary("--headless --link printer-board:" + directory + "/none");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(line_count(missing.output), 1) << missing.output;
    EXPECT_EQ(missing.output.rfind("pixor: no such device " + directory + "/none", 0), 0u)
        << missing.output;
    RunResult option = run_pixor_binary("--headless --link printer-board:/dev/null,speed=9");
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(line_count(option.output), 1) << option.output;
}

} // namespace

namespace {

// A PRINT given at once, while the board takes a second to reset and says
// meanwhile that it has no printer yet, waits for its "Printer connected".
// A note's control bytes are shown escaped.
TEST_F(PrinterBoardRunTest, APrintBeforeTheBoardHasConnectedWaitsForIt) {
    std::vector<uint8_t> tiles = numbered_picture(18);
    save_slot(0, tiles, 5760);
    StandInPrinterOptions o = options();
    o.connect_ns = 1'000'000'000;
    o.resetting_lines = {"Printer not connected", "v1.2\x1B]0;owned\x07"};
    StandInPrinterBoard board(o);
    ProgramRun run = run_program(PRINT + QUIT, link());
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string prefix = "pixor: " + device() + ": ";
    // Its note is shown; the print is not failed for it.
    EXPECT_NE(run.errors.find(prefix + "Printer not connected\n"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(prefix + "v1.2\\x1B]0;owned\\x07\n"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(prefix + "printed (9 bands)\n"), std::string::npos) << run.errors;
    EXPECT_EQ(line_count(run.errors), 4) << run.errors;
    ASSERT_EQ(board.prints().size(), 1u);
    EXPECT_EQ(board.prints()[0].colours, tile_pixels(tiles, 144));
    expect_clean(board);
}

// A printer-emulator board on printer-board: the print fails at once with
// one line naming the link that reads it; none of the board's lines shows.
TEST_F(PrinterBoardRunTest, APrinterEmulatorBoardFailsThePrintWithOneLine) {
    save_slot(0, numbered_picture(18), 5760);
    std::unique_ptr<StandInBoard> board = started_capture_board();
    const std::string path = board->path();
    ProgramRun run;
    double seconds =
        seconds_of([&] { run = run_program(PRINT + QUIT, "--link printer-board:" + path); });
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string prefix = "pixor: " + path + ": ";
    EXPECT_NE(run.errors.find(prefix + "the print stopped: " + CAPTURE_BOARD_REASON +
                              " (--link capture:" + path + " reads it)\n"),
              std::string::npos)
        << run.errors;
    // Beside it, at most the line that QUIT waits for the job.
    EXPECT_LE(line_count(run.errors), 2) << run.errors;
    EXPECT_LT(seconds, 5);
}

// In a window: the board never says "Printer connected"; the window goes on
// (QUIT is taken) and its title shows the line.
TEST_F(PrinterBoardRunTest, InAWindowASilentBoardIsSaidInTheTitle) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    save_slot(0, numbered_picture(18), 5760);
    StandInPrinterOptions o = options();
    o.connects = false;
    StandInPrinterBoard board(o);
    // Screen pixel (x, y) is window pixel (3x, 3.6y): PRINT at (280, 116),
    // QUIT at (280, 64).
    const std::string script = WINDOW_PIXOR_ENVIRONMENT + std::string(PIXOR_BINARY) + " " + link() +
                               " >console.txt 2>errors.txt </dev/null &\n" +
                               "pixor=$!\n"
                               "window=$(xdotool search --sync --name '^PIXOR$' | head -1)\n"
                               "sleep 0.5\n" +
                               WINDOW_PRESS +
                               "press 841 417\n"
                               "sleep 12\n"
                               "echo title: $(xdotool getwindowname $window)\n"
                               "press 841 230\n"
                               "wait $pixor\n"
                               "echo status $?\n";
    write_file("drive.sh", bytes_of(script));
    std::string output = run_under_xvfb("drive.sh");
    EXPECT_NE(output.find("title: PIXOR - pixor: " + device() +
                          ": the print stopped: no printer answers on the board"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("status 0"), std::string::npos) << output;
    EXPECT_EQ(board.packets_taken(), 0);
}

} // namespace

namespace {

// In a window: the title counts the bands as the board prints them; the
// screen stays as it is.
TEST_F(PrinterBoardRunTest, InAWindowTheTitleCountsTheBands) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    save_slot(0, numbered_picture(18), 5760);
    StandInPrinterOptions o = options();
    o.band_ns = 600'000'000;
    StandInPrinterBoard board(o);
    const std::string script = WINDOW_PRESS + WINDOW_TITLE + WINDOW_PIXOR_ENVIRONMENT +
                               std::string(PIXOR_BINARY) + " " + link() +
                               " >console.txt 2>errors.txt </dev/null &\n" +
                               "pixor=$!\n"
                               "window=$(xdotool search --sync --name '^PIXOR$' | head -1)\n"
                               "sleep 0.5\n"
                               "press 841 417\n" // PRINT
                               "title 'PIXOR - printing: band 2 of 9'\n"
                               "title 'PIXOR - printing: band 8 of 9'\n"
                               "title 'PIXOR - pixor: " +
                               device() +
                               ": printed (9 bands)'\n"
                               "press 841 230\n" // QUIT
                               "wait $pixor\n"
                               "echo status $?\n";
    write_file("drive.sh", bytes_of(script));
    std::string output = run_under_xvfb("drive.sh");
    EXPECT_NE(output.find("title: PIXOR - printing: band 2 of 9\ntitle: PIXOR - printing: band 8 "
                          "of 9\ntitle: PIXOR - pixor: " +
                          device() + ": printed (9 bands)\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("status 0"), std::string::npos) << output;
    EXPECT_EQ(board.prints().size(), 1u);
}

} // namespace
