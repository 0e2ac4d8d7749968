// SPDX-License-Identifier: GPL-3.0-or-later
// The board's protocol over a serial device, against the stand-in board on a
// pseudo terminal: the stand-in refuses each breach it is meant to catch,
// and the protocol's session commits none.
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/printer_board.h"
#include "common/serial_port.h"
#include "tests/support/printer_board_support.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_support.h"
#include "tests/support/tiles.h"

namespace {

using BoardDeviceTest = PrinterBoardTest;

// Each byte follows from its place, and i / 320 breaks the 256-byte cycle that i * 13 has alone:
// byte 512 is 1, not 0 again as byte 0 is. Misplaced tiles therefore show up in the pixel
// comparison.
std::vector<uint8_t> picture_tiles(size_t size) {
    std::vector<uint8_t> tiles(size);
    for (size_t i = 0; i < size; ++i) tiles[i] = uint8_t(i * 13 + i / 320);
    return tiles;
}

// Waits for one line from the board.
std::string line_from(SerialPort &port, int timeout_ms = 3000) {
    std::string line;
    char c;
    // Only empty reads count, 10 ms each, so timeout_ms bounds the silence and not the whole time.
    // On a timeout or a read error the part read so far is returned, and the caller's comparison
    // with a full line fails.
    for (int waited = 0; waited < timeout_ms;) {
        long got = port.read(&c, 1, 10);
        if (got < 0) break;
        if (got == 0) {
            waited += 10;
            continue;
        }
        if (c == '\n') return line;
        if (c != '\r') line += c;
    }
    return line;
}

void send(SerialPort &port, const std::vector<uint8_t> &bytes) {
    // A fatal failure here returns from send alone: the test is marked failed, but the calling
    // case goes on to its next step.
    ASSERT_TRUE(port.write(bytes.data(), bytes.size()));
}

TEST_F(BoardDeviceTest, EachBreachIsRecordedAndRefused) {
    std::vector<uint8_t> band(BOARD_BAND_BYTES, 0x3C);
    std::vector<uint8_t> data = board_data_packet(band.data());
    BoardPrint print;
    std::vector<uint8_t> print_packet = board_print_packet(print);
    // Cut by its last byte, the CR, which leaves 641 of 642.
    std::vector<uint8_t> short_data(data.begin(), data.end() - 1);
    std::vector<uint8_t> no_cr = data;
    // Full length with LF for CR, so that the ending is all that is wrong with it.
    no_cr.back() = 0x0A;
    struct Case {
        const char *name;
        uint32_t baud;
        bool wait_connected;
        std::function<void(SerialPort &)> send;
        const char *breach;
    };
    const Case cases[] = {
        {"short", BOARD_BAUD, true,
         [&](SerialPort &port) {
             send(port, short_data);
             // Without a pause the print packet would run straight on from the short one, and its
             // first byte could pass for the missing last one.
             usleep(100'000);
             send(port, print_packet);
         },
         "a packet cut short: 641 of 642 bytes"},
        {"no CR", BOARD_BAUD, true, [&](SerialPort &port) { send(port, no_cr); },
         "a D packet not ending in CR"},
        {"too soon after opening", BOARD_BAUD, false, [&](SerialPort &port) { send(port, data); },
         "a D packet before \"Printer connected\""},
        {"before the ready", BOARD_BAUD, true,
         [&](SerialPort &port) {
             send(port, data);
             send(port, data);
         },
         "a D packet before the last \"Printer ready\""},
        {"late print", BOARD_BAUD, true,
         [&](SerialPort &port) {
             send(port, data);
             // The answer is read first, so the band itself is in order and only the wait after it
             // is at fault.
             EXPECT_EQ(line_from(port), BOARD_READY);
             usleep(300'000);
             send(port, print_packet);
         },
         "a P packet"},
        {"ten bands", BOARD_BAUD, true,
         [&](SerialPort &port) {
             for (int i = 0; i < 10; ++i) {
                 send(port, data);
                 // The answers to the first nine bands are read, so the tenth is sent in turn and
                 // is wrong only by its number.
                 if (i < 9) {
                     EXPECT_EQ(line_from(port), BOARD_READY);
                 }
             }
         },
         "a tenth band before a print"},
        {"no bands", BOARD_BAUD, true, [&](SerialPort &port) { send(port, print_packet); },
         "a print with no bands"},
        {"stray byte", BOARD_BAUD, true, [&](SerialPort &port) { send(port, {'x'}); },
         "byte 0x78 outside a packet"},
        {"another rate", 115200, true, [&](SerialPort &port) { send(port, data); },
         "the port is at 115200 baud, not raw 250000 8N1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh board for each case, made before the port that opens its terminal. Destruction
        // runs the other way: the port closes while the board still stands.
        StandInPrinterBoard board(options());
        SerialPort port(device(), c.baud);
        std::string error;
        ASSERT_TRUE(port.open(&error)) << error;
        if (c.wait_connected) {
            ASSERT_EQ(line_from(port), BOARD_CONNECTED);
        }
        c.send(port);
        usleep(200'000);
        std::vector<std::string> breaches = board.breaches();
        ASSERT_FALSE(breaches.empty());
        // rfind from position 0 matches only at the start, so 0 means that the text begins with
        // the breach. Later breaches are not compared, as one wrong packet can bring on more.
        EXPECT_EQ(breaches[0].rfind(c.breach, 0), 0u) << breaches[0];
        EXPECT_TRUE(board.prints().empty());
    }
}

TEST_F(BoardDeviceTest, ASessionPrintsALongPictureWithoutABreach) {
    StandInPrinterBoard board(options());
    SerialPort port(device(), BOARD_BAUD);
    std::string error;
    ASSERT_TRUE(port.open(&error)) << error;
    PrinterBoard printer(board_link(port));
    printer.opened();
    // 11200 bytes are 35 tile rows, or 17.5 bands: two prints of nine bands, the last one filled
    // up by half a band.
    std::vector<uint8_t> tiles = picture_tiles(11520 - 320); // 280 lines
    std::string reason;
    EXPECT_EQ(
        printer.print(
            board_prints(tiles, 0x21, 0x1B, 0x50), [](int, int) {}, [] { return false; }, &reason),
        BoardOutcome::printed)
        << reason;
    expect_clean(board);
    std::vector<StandInPrint> prints = board.prints();
    ASSERT_EQ(prints.size(), 2u);
    // The margins 0x21 are shared out: the top 2 goes to the first print and the bottom 1 to the
    // last, so no margin parts the picture where the two meet.
    EXPECT_EQ(prints[0].margins, 0x20);
    EXPECT_EQ(prints[1].margins, 0x01);
    EXPECT_EQ(prints[1].palette, 0x1B);
    EXPECT_EQ(prints[1].intensity, 0x50);
    // Fatal on purpose, since the loop below indexes the colours by these 288 lines.
    ASSERT_EQ(prints[0].lines + prints[1].lines, 288);
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 160; ++x) {
            const StandInPrint &print = prints[size_t(y / 144)];
            int colour = print.colours[size_t(y % 144) * 160 + size_t(x)];
            // The last half band is paper: the colour 0x1B prints white.
            ASSERT_EQ(colour, y < 280 ? tile_pixel(tiles, x, y) : 3) << x << "," << y;
        }
}

TEST_F(BoardDeviceTest, AResetReopensAPseudoTerminalAndTheBoardConnectsAgain) {
    StandInPrinterBoard board(options());
    SerialPort port(device(), BOARD_BAUD);
    std::string error;
    ASSERT_TRUE(port.open(&error)) << error;
    ASSERT_EQ(line_from(port), BOARD_CONNECTED);
    ASSERT_TRUE(port.reset(&error)) << error;
    EXPECT_EQ(line_from(port), BOARD_CONNECTED);
    // One opening by open() and one by reset(), which opens the pseudo terminal anew.
    EXPECT_EQ(board.openings(), 2);
    board.unplug();
    char c;
    // The failed read also closes the port, without a call to close it, as is_open() shows next.
    EXPECT_EQ(port.read(&c, 1, 1000), -1);
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(port.open(&error));
    EXPECT_EQ(error.rfind("no such device " + device(), 0), 0u) << error;
}

// A board that takes nothing more: the write's wait for room ends at the
// stop, and the port stays open, as after any stop between two packets.
TEST_F(BoardDeviceTest, AWriteToABoardThatTakesNothingEndsAtTheStop) {
    std::string terminal;
    int master = open_pseudo_terminal(&terminal); // never read
    SerialPort port(terminal, BOARD_BAUD);
    std::string error;
    ASSERT_TRUE(port.open(&error)) << error;
    std::vector<uint8_t> bytes(1 << 20, 0x55); // more than a terminal holds
    auto stop_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // Starts as true, so the check below passes only if write itself returned false.
    bool wrote = true;
    double seconds = seconds_of([&] {
        wrote = port.write(bytes.data(), bytes.size(),
                           [&] { return std::chrono::steady_clock::now() >= stop_at; });
    });
    EXPECT_FALSE(wrote);
    // The stop comes at 200 ms; the rest is slack for one wait slice and a busy machine.
    EXPECT_LT(seconds, 0.5);
    EXPECT_TRUE(port.is_open());
    // Held open until here, so that the write meets a full terminal and not one that has hung up.
    close(master);
}

} // namespace
