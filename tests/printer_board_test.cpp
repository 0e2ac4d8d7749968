// SPDX-License-Identifier: GPL-3.0-or-later
// The USB printer board's protocol: a job cut into the board's prints, its
// packets, the board's lines, and a session against a board in memory whose
// clock moves only as the session waits.
#include <gtest/gtest.h>

#include <deque>

#include "common/printer_board.h"
#include "common/printer_packet.h"

namespace {

// Nanoseconds in a millisecond. The board's clock and delays are in nanoseconds, while the timeout
// given to a link's read is in milliseconds.
constexpr uint64_t MS = 1'000'000;

// The term i / 640 adds one for each band. With i * 7 alone the bytes repeat every 256, and bands
// 0 and 2 would be equal; with it byte 1280 is 2 where byte 0 is 0, so swapped bands are noticed.
std::vector<uint8_t> counting_tiles(size_t size) {
    std::vector<uint8_t> tiles(size);
    for (size_t i = 0; i < size; ++i) tiles[i] = uint8_t(i * 7 + i / 640);
    return tiles;
}

TEST(BoardPrints, NineBandsAPrintMarginsSplitLastBandFilledWithPaper) {
    struct Case {
        size_t bytes;
        std::vector<int> bands;       // of each print
        std::vector<uint8_t> margins; // of each print
    };
    // A band is 640 bytes, a print at most nine bands. 32000 bytes are 50 bands: five prints of
    // nine and one of five. A lone print keeps both margins; otherwise the first has the top
    // nibble, the last has the bottom one, and those between have 0.
    const Case cases[] = {
        {320, {1}, {0x3A}},            // one tile row: half a band
        {5760, {9}, {0x3A}},           // 144 lines
        {6400, {9, 1}, {0x30, 0x0A}},  // 160 lines
        {11520, {9, 9}, {0x30, 0x0A}}, // 288 lines
        {32000, {9, 9, 9, 9, 9, 5}, {0x30, 0, 0, 0, 0, 0x0A}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<uint8_t> tiles = counting_tiles(c.bytes);
        std::vector<BoardPrint> prints = board_prints(tiles, 0x3A, 0xE4, 0x40);
        ASSERT_EQ(prints.size(), c.bands.size());
        // The bands of all prints joined again, to show that the cutting loses, repeats and
        // reorders nothing.
        std::vector<uint8_t> sent;
        for (size_t i = 0; i < prints.size(); ++i) {
            EXPECT_EQ(prints[i].band_count(), c.bands[i]);
            EXPECT_EQ(prints[i].bands.size(), size_t(c.bands[i]) * BOARD_BAND_BYTES);
            EXPECT_EQ(prints[i].margins, c.margins[i]);
            EXPECT_EQ(prints[i].palette, 0xE4);
            EXPECT_EQ(prints[i].intensity, 0x40);
            sent.insert(sent.end(), prints[i].bands.begin(), prints[i].bands.end());
        }
        // Must be fatal: std::equal below reads as many bytes from sent as tiles has, and would
        // run past the end of a shorter one.
        ASSERT_GE(sent.size(), tiles.size());
        EXPECT_TRUE(std::equal(tiles.begin(), tiles.end(), sent.begin()));
        // Only the 320-byte case has such a rest, bytes 320 to 639. It is zero because the palette
        // 0xE4 prints colour 0 white.
        for (size_t i = tiles.size(); i < sent.size(); ++i) ASSERT_EQ(sent[i], 0) << i;
    }
    // An empty picture gives no print at all, not one empty print.
    EXPECT_TRUE(board_prints({}, 0x11, 0xE4, 0x40).empty());
}

// A palette holds two bits for each colour, colour 0 in the lowest, and 00 prints white. 0x1B is
// 00 01 10 11, so colour 3 is white; 0xE1 is 11 10 00 01, so colour 1 is. Zero bytes as filling
// would print dark with either.
TEST(BoardPrints, PaperIsTheColourThePalettePrintsWhite) {
    // 0x1B prints colour 3 white: both planes set.
    std::vector<BoardPrint> prints = board_prints(std::vector<uint8_t>(16, 0x55), 0, 0x1B, 0x40);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].bands[15], 0x55);
    // The picture is one tile of 16 bytes, so the filling starts at byte 16 and runs to the band's
    // end at 639.
    EXPECT_EQ(prints[0].bands[16], 0xFF);
    EXPECT_EQ(prints[0].bands[639], 0xFF);
    // 0xE1 prints colour 1 white: the low plane alone.
    prints = board_prints(std::vector<uint8_t>(16, 0x55), 0, 0xE1, 0x40);
    // Tile bytes alternate between the low and the high plane, so colour 1 is 0xFF at even places
    // and 0x00 at odd ones.
    EXPECT_EQ(prints[0].bands[16], 0xFF);
    EXPECT_EQ(prints[0].bands[17], 0x00);
}

TEST(BoardPackets, DataIsDBandCrAndPrintIsPMarginsPaletteIntensityCr) {
    std::vector<uint8_t> band = counting_tiles(BOARD_BAND_BYTES);
    std::vector<uint8_t> data = board_data_packet(band.data());
    // One byte for the letter, 640 for the band and one for the CR.
    ASSERT_EQ(data.size(), 642u);
    EXPECT_EQ(data.front(), 'D');
    EXPECT_EQ(data.back(), 0x0D);
    EXPECT_TRUE(std::equal(band.begin(), band.end(), data.begin() + 1));
    BoardPrint print;
    print.margins = 0x13;
    print.palette = 0xE4;
    print.intensity = 0x7F;
    // Three different values, so that two of them swapped would fail the comparison.
    EXPECT_EQ(board_print_packet(print), (std::vector<uint8_t>{'P', 0x13, 0xE4, 0x7F, 0x0D}));
}

TEST(BoardLines, WhatEachLineSays) {
    struct Case {
        const char *line;
        BoardSays says;
        uint8_t bits;
    };
    // Spaces and a CR around a line do not matter. Errors are known in capitals or small letters,
    // but the ready line must match exactly and whole: a longer line that merely holds "ready"
    // must not let the next packet go.
    const Case cases[] = {
        {"Printer connected", BoardSays::connected, 0},
        {"  Printer ready \r", BoardSays::ready, 0},
        {"printer ready", BoardSays::note, 0}, // the board's own words only
        {"Printer ready now", BoardSays::note, 0},
        {"Error: paper jam", BoardSays::printer_error, STATUS_PAPER_JAM},
        {"LOW BATTERY", BoardSays::printer_error, STATUS_LOW_BATTERY},
        {"Error: temperature", BoardSays::printer_error, STATUS_OTHER_ERROR},
        {"checksum error", BoardSays::printer_error, STATUS_CHECKSUM_ERROR},
        {"Printer error 0x40", BoardSays::printer_error, STATUS_OTHER_ERROR},
        {"Printer not connected", BoardSays::no_printer, 0},
        {"Board v1.2 ready for data", BoardSays::note, 0},
        {"", BoardSays::note, 0},
    };
    for (const Case &c : cases) {
        BoardLine line = board_line(c.line);
        // Cast to int so that a failure prints readable numbers for the enum.
        EXPECT_EQ(int(line.says), int(c.says)) << c.line;
        EXPECT_EQ(line.error_bits, c.bits) << c.line;
        // Only errors and a missing printer carry a meaning, the text a user can be told; the
        // other kinds leave it empty.
        bool plain = c.says == BoardSays::note || c.says == BoardSays::connected ||
                     c.says == BoardSays::ready;
        EXPECT_EQ(line.meaning.empty(), plain) << c.line;
    }
}

TEST(BoardPrints, APrintIsWaitedForLongerTheMorePaperItFeeds) {
    BoardPrint small, large;
    small.bands.resize(BOARD_BAND_BYTES);
    large.bands.resize(9 * BOARD_BAND_BYTES);
    // The widest margins, 15 above and 15 below. At 16 lines each they add 480 lines to the 144 of
    // nine bands, which makes 624.
    large.margins = 0xFF;
    EXPECT_LT(board_print_limit_ns(small), board_print_limit_ns(large));
    // 624 lines of paper at 20 ms a line must fit.
    EXPECT_GT(board_print_limit_ns(large), 624 * 20 * MS);
}

// A board in memory: it answers each packet after its delays, in a time
// that passes only while the session waits for it.
struct MemoryBoard {
    // Moved on by link.read, or by a test directly. Nothing else passes time, so the tests can
    // compare it exactly and ten seconds of waiting cost none.
    uint64_t now = 0;
    // Kept in order of time, because read looks at the front entry alone.
    std::deque<std::pair<uint64_t, std::string>> said; // when, what
    std::vector<std::vector<uint8_t>> packets;
    int resets = 0;
    // Packets written before the board's answer to the last one.
    int early = 0;
    // When the answer to the last packet is due. A write before this moment is counted in early
    // but still taken, so a test has to check the count itself.
    uint64_t busy_until = 0;
    // Once set, writes return false and reads return -1, even if lines are still queued.
    bool gone = false;
    bool connects = true;
    uint64_t connect_delay = 2000 * MS;
    uint64_t band_delay = 30 * MS;
    uint64_t print_delay = 1000 * MS;
    // Called with each packet's number (from 1): lines to say instead of
    // "Printer ready", or nothing for the usual answer.
    std::function<std::vector<std::string>(size_t)> instead;
    // Said while it resets, before "Printer connected".
    std::vector<std::string> resetting;
    // Stale "Printer ready" lines after "Printer connected" and each answer.
    int stale_readies = 0;

    void say(uint64_t at, const std::string &line) {
        said.emplace_back(at, line + "\r\n");
        // The sort must be stable: lines for the same moment have to come out in the order they
        // were said, such as stale readies after the answer they follow.
        std::stable_sort(said.begin(), said.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    }
    void answer(uint64_t at, const std::string &line) {
        say(at, line);
        for (int i = 0; i < stale_readies; ++i) say(at, BOARD_READY);
    }
    // What it says from a reset (or the opening) on.
    void start() {
        // Halfway through the delay, at 1 s of the usual 2, so these lines are heard while the
        // session still waits to be connected.
        for (const std::string &line : resetting) say(now + connect_delay / 2, line);
        if (connects) answer(now + connect_delay, BOARD_CONNECTED);
    }
    BoardLink link() {
        // The functions hold this board's address, so it must stay in place and outlive whatever
        // uses the link.
        BoardLink link;
        link.clock = [this] { return now; };
        link.write = [this](const uint8_t *bytes, size_t size, const std::function<bool()> &) {
            if (gone) return false;
            // Stored before instead is asked, which makes packets.size() the number of this very
            // packet, counted from 1.
            packets.emplace_back(bytes, bytes + size);
            if (now < busy_until) ++early;
            busy_until = now + (bytes[0] == 'P' ? print_delay : band_delay);
            std::vector<std::string> lines;
            if (instead) lines = instead(packets.size());
            if (lines.empty()) answer(busy_until, BOARD_READY);
            // Lines said instead come after band_delay, for a P packet too, and bring no stale
            // readies with them.
            for (const std::string &line : lines) say(now + band_delay, line);
            return true;
        };
        link.read = [this](char *buffer, size_t size, int timeout_ms) -> long {
            if (gone) return -1;
            uint64_t until = now + uint64_t(timeout_ms) * MS;
            // Nothing is due within the timeout: the whole of it passes, and 0 tells the caller
            // that it was silent.
            if (said.empty() || said.front().first > until) {
                now = until;
                return 0;
            }
            // A line can be due in the past, as when a test has moved the clock; max keeps time
            // from running backwards.
            now = std::max(now, said.front().first);
            std::string text = said.front().second;
            said.pop_front();
            size_t count = std::min(size, text.size());
            std::copy(text.begin(), text.begin() + long(count), buffer);
            // What did not fit goes back to the front, due now. With room for 10 bytes, "Printer
            // ready" and its CR LF give "Printer re" first and the other five bytes at the next
            // read.
            if (count < text.size()) said.emplace_front(now, text.substr(count));
            return long(count);
        };
        // A reset drops every line not yet read and begins the connection again from the present
        // time. The recorded packets and the early count stay, so they cover the whole session.
        link.reset = [this](std::string *) {
            ++resets;
            said.clear();
            start();
            return true;
        };
        return link;
    }
    int count(char kind) const {
        int n = 0;
        for (const auto &packet : packets) n += packet[0] == uint8_t(kind);
        return n;
    }
};

// Joins a protocol session to a memory board and collects what it reports. The board is declared
// before the printer, so it is destroyed after it and the link never points to a dead board.
struct Session {
    MemoryBoard board;
    std::unique_ptr<PrinterBoard> printer;
    std::vector<std::string> lines;
    std::vector<int> bands_done;
    std::string reason;
    // The board's delays, resetting lines and connects must be set before this call, because
    // start() queues its lines from them at once.
    void open() {
        printer = std::make_unique<PrinterBoard>(board.link());
        printer->on_line = [this](const std::string &line) { lines.push_back(line); };
        printer->opened();
        board.start();
    }
    BoardOutcome print(
        size_t bytes, const std::function<bool()> &stop = [] { return false; }) {
        return printer->print(
            board_prints(counting_tiles(bytes), 0x12, 0xE4, 0x40),
            [this](int done, int total) { bands_done.push_back(done * 100 + total); }, stop,
            &reason);
    }
};

TEST(PrinterBoardSession, ALongPictureIsTwoPrintsEachBandAfterTheLastReady) {
    Session session;
    session.open();
    EXPECT_EQ(session.print(11520), BoardOutcome::printed) << session.reason;
    const auto &packets = session.board.packets;
    // 18 bands and two prints: the P packets are at index 9 and 19, each after nine D packets.
    ASSERT_EQ(packets.size(), 20u);
    for (size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(packets[i][0], i == 9 || i == 19 ? 'P' : 'D') << i;
    EXPECT_EQ(packets[9], (std::vector<uint8_t>{'P', 0x10, 0xE4, 0x40, 0x0D}));
    EXPECT_EQ(packets[19], (std::vector<uint8_t>{'P', 0x02, 0xE4, 0x40, 0x0D}));
    // The opening's reset was waited for, and no other.
    EXPECT_EQ(session.board.resets, 0);
    // One report for each band, counted across both prints and not afresh for the second.
    ASSERT_EQ(session.bands_done.size(), 18u);
    EXPECT_EQ(session.bands_done.front(), 118);
    EXPECT_EQ(session.bands_done.back(), 1818);
}

TEST(PrinterBoardSession, AConnectionOlderThanTenSecondsIsResetFirst) {
    Session session;
    session.open();
    ASSERT_TRUE(session.printer->listen(3000));
    // Stays within the ten seconds, so the first job must use the connection as it is; the 10 s
    // added after it must bring exactly one reset.
    session.board.now += 9000 * MS; // "Printer connected" 9 s ago
    EXPECT_EQ(session.print(640), BoardOutcome::printed) << session.reason;
    EXPECT_EQ(session.board.resets, 0);
    session.board.now += 10'000 * MS;
    EXPECT_EQ(session.print(640), BoardOutcome::printed) << session.reason;
    EXPECT_EQ(session.board.resets, 1);
}

TEST(PrinterBoardSession, LateAnswersWithinTheirLimitsPrintAndSilenceIsReported) {
    Session late;
    // Just inside both limits: 9.5 s of the 10 s for the connection, and about 2 s of the 5 s for
    // each band.
    late.board.connect_delay = 9500 * MS;
    late.board.band_delay = 2030 * MS;
    late.open();
    EXPECT_EQ(late.print(5760), BoardOutcome::printed) << late.reason;

    Session never;
    never.board.connects = false;
    never.open();
    EXPECT_EQ(never.print(5760), BoardOutcome::failed);
    EXPECT_NE(never.reason.find("no printer answers on the board"), std::string::npos)
        << never.reason;
    EXPECT_TRUE(never.board.packets.empty());
    // The opening's 10 s ran out; the next job resets the board and waits 10 s more.
    EXPECT_EQ(never.board.resets, 0);
    // Exact, since only waiting moves the clock: the job neither gave up early nor waited beyond
    // the limit.
    EXPECT_EQ(never.board.now, 10'000 * MS);
    EXPECT_EQ(never.print(5760), BoardOutcome::failed);
    EXPECT_EQ(never.board.resets, 1);
    EXPECT_EQ(never.board.now, 20'000 * MS);

    Session silent;
    // One millisecond over the limit for a "Printer ready".
    silent.board.band_delay = 5001 * MS;
    silent.open();
    EXPECT_EQ(silent.print(5760), BoardOutcome::failed);
    EXPECT_EQ(silent.reason, "no \"Printer ready\" from the board within 5 s (at band 1 of 9)");
}

TEST(PrinterBoardSession, AnErrorLineStopsThePrintWithItsBitsAndTheNextJobStartsAgain) {
    Session session;
    session.board.instead = [](size_t packet) {
        // The first nine packets are bands, so packet 3 is band 3, the one named in the reason.
        return packet == 3 ? std::vector<std::string>{"Error: paper jam"}
                           : std::vector<std::string>{};
    };
    session.open();
    EXPECT_EQ(session.print(5760), BoardOutcome::failed);
    EXPECT_EQ(session.reason.rfind("paper jam", 0), 0u) << session.reason;
    EXPECT_NE(session.reason.find("at band 3 of 9"), std::string::npos) << session.reason;
    // The bits outlast the failed job, so a caller can still ask for them; the next job clears
    // them, as the last check here shows.
    EXPECT_EQ(session.printer->error_bits(), STATUS_PAPER_JAM);
    EXPECT_EQ(session.lines, std::vector<std::string>{"Error: paper jam"});
    // Its "Printer connected" was heard, although the job failed after it.
    EXPECT_TRUE(session.printer->said_connected());
    // An empty function brings back the usual "Printer ready" answers.
    session.board.instead = nullptr;
    EXPECT_EQ(session.print(640), BoardOutcome::printed) << session.reason;
    // The connection is still younger than ten seconds here, so it is the failure that calls for
    // this reset.
    EXPECT_EQ(session.board.resets, 1);
    EXPECT_EQ(session.printer->error_bits(), 0);
}

TEST(PrinterBoardSession, NotesAreShownAndAResetInThePrintFailsIt) {
    Session session;
    session.board.instead = [](size_t packet) {
        // A note ahead of the ready must not end the wait or count as the answer: the print goes
        // on to band 4.
        if (packet == 2) return std::vector<std::string>{"buffer 2 of 9", BOARD_READY};
        // "Printer connected" where a ready is due means that the board has started afresh, so the
        // print cannot go on from the bands already sent.
        if (packet == 4) return std::vector<std::string>{BOARD_CONNECTED};
        return std::vector<std::string>{};
    };
    session.open();
    EXPECT_EQ(session.print(5760), BoardOutcome::failed);
    EXPECT_EQ(session.reason,
              "the board started again in the middle of the print (at band 4 of 9)");
    EXPECT_EQ(session.lines, std::vector<std::string>{"buffer 2 of 9"});
}

TEST(PrinterBoardSession, AGoneBoardAndAStopBetweenBands) {
    Session gone;
    gone.board.instead = [&gone](size_t packet) {
        // Set during the write, after its own check, so packet 2 still succeeds and the loss is
        // found by the read that waits for its answer.
        if (packet == 2) gone.board.gone = true;
        return std::vector<std::string>{};
    };
    gone.open();
    EXPECT_EQ(gone.print(5760), BoardOutcome::failed);
    EXPECT_EQ(gone.reason, "the board has gone (unplugged?) (at band 2 of 9)");
    EXPECT_TRUE(gone.printer->gone());

    Session stopped;
    stopped.open();
    // True as soon as the second band is written, while its answer is still due. The session takes
    // that answer in before it stops, and sends neither a third band nor a print packet.
    EXPECT_EQ(stopped.print(5760, [&stopped] { return stopped.board.packets.size() == 2; }),
              BoardOutcome::stopped);
    EXPECT_EQ(stopped.board.count('D'), 2);
    EXPECT_EQ(stopped.board.count('P'), 0);
    // Each packet sent had its answer: the board takes the next job.
    EXPECT_EQ(stopped.print(640), BoardOutcome::printed) << stopped.reason;
}

TEST(PrinterBoardSession, ALineReadBeforeAPacketNeverAnswersIt) {
    for (int stale : {1, 2}) {
        SCOPED_TRACE(stale);
        Session session;
        // The first stale ready comes with "Printer connected" at 2000 ms. If it answered band 1,
        // band 2 would also go out at 2000 ms, before the real answer at 2030, and early would be
        // 1.
        session.board.stale_readies = stale;
        session.open();
        EXPECT_EQ(session.print(5760), BoardOutcome::printed) << session.reason;
        EXPECT_EQ(session.board.packets.size(), 10u);
        EXPECT_EQ(session.board.early, 0);
        EXPECT_TRUE(session.lines.empty());
    }
}

TEST(PrinterBoardSession, WhatTheBoardSaysWhileItResetsIsShownAndTheWaitGoesOn) {
    struct Case {
        const char *line;
        bool connects;
        const char *reason; // "" for printed
    };
    const Case cases[] = {
        {"Printer not connected", true, ""},
        {"Error: paper jam", true, ""},
        {"Error: paper \x1B[2Jjam", false,
         "paper jam: the paper does not move (out of paper, or caught in the printer) (the "
         "board says \"Error: paper \\x1B[2Jjam\")"},
        {"Printer not connected", false,
         "no printer answers on the board (the board says \"Printer not connected\")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.connects ? ", connects" : ""));
        Session session;
        // Set before open(), which queues the line.
        session.board.resetting = {c.line};
        session.board.connects = c.connects;
        session.open();
        BoardOutcome outcome = session.print(5760);
        // The listener gets the line with its raw control bytes; in the reason the same bytes are
        // written out as \x1B.
        EXPECT_EQ(session.lines, std::vector<std::string>{c.line});
        if (c.connects) {
            EXPECT_EQ(outcome, BoardOutcome::printed) << session.reason;
            EXPECT_EQ(session.board.early, 0);
            continue;
        }
        EXPECT_EQ(outcome, BoardOutcome::failed);
        EXPECT_EQ(session.reason, c.reason);
        // An error heard during the reset does not cut the wait short, as the board may still
        // connect: the full 10 s pass before the job fails.
        EXPECT_EQ(session.board.now, 10'000 * MS);
        EXPECT_TRUE(session.board.packets.empty());
        EXPECT_FALSE(session.printer->said_connected());
    }
}

TEST(PrinterBoardSession, EveryWaitEndsAtTheStopWithinAReadSlice) {
    struct Case {
        const char *wait;
        uint64_t connect_delay, band_delay, print_delay, stop_at;
        size_t packets; // sent before the stop
    };
    // Each stop falls inside one wait, before the answer is due. In the last case the band goes
    // out at 2000 ms and the P packet at 2030, its answer is due at 6830, and the stop at 5000
    // finds two packets sent.
    const Case cases[] = {
        {"the connection", 9000 * MS, 30 * MS, 1000 * MS, 3000 * MS, 0},
        {"a band", 2000 * MS, 4500 * MS, 1000 * MS, 3000 * MS, 1},
        {"the print", 2000 * MS, 30 * MS, 4800 * MS, 5000 * MS, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wait);
        Session session;
        session.board.connect_delay = c.connect_delay;
        session.board.band_delay = c.band_delay;
        session.board.print_delay = c.print_delay;
        session.open();
        MemoryBoard &board = session.board;
        EXPECT_EQ(session.print(640, [&board, &c] { return board.now >= c.stop_at; }),
                  BoardOutcome::stopped);
        // A read cannot be broken off, so the stop is seen only between reads; 100 ms is the most
        // one may add.
        EXPECT_LE(board.now, c.stop_at + 100 * MS);
        EXPECT_EQ(board.packets.size(), c.packets);
    }
}

// Boards that do not speak the protocol: a printer-emulator board, and one
// at another rate, whose bytes are no text.
TEST(PrinterBoardSession, AForeignBoardIsKnownInAFewLinesAndNoneIsShown) {
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        const char *reason;
    };
    const Case cases[] = {
        {"printer emulator",
         {"// GAME BOY PRINTER EMULATOR", "// waiting for the Game Boy",
          "88 33 01 00 00 00 01 00 81 00", "88 33 0F 00 00 00 0F 00 81 00"},
         CAPTURE_BOARD_REASON},
        {"another rate",
         {"\x01\xF8\x80\x1E", "\xFF\xC0\x06x", "\x80\x80\x80", "\xE0"},
         NOISY_BOARD_REASON},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.board.connects = false;
        // Queued before open(), which does not clear them. With connects false, the session hears
        // nothing else.
        for (const std::string &line : c.lines) session.board.say(200 * MS, line);
        session.open();
        EXPECT_EQ(session.print(5760), BoardOutcome::failed);
        EXPECT_EQ(session.reason, c.reason);
        // With C strings on both sides EXPECT_EQ compares the pointers, not the text.
        EXPECT_EQ(session.printer->foreign_reason(), c.reason);
        EXPECT_TRUE(session.lines.empty());
        EXPECT_TRUE(session.board.packets.empty());
        // The lines come at 200 ms, and the job must fail on them instead of sitting out the 10 s
        // for a connection.
        EXPECT_LT(session.board.now, 1000 * MS);
        // The next job fails at once, and no more of its lines are shown.
        session.board.say(session.board.now, c.lines.back());
        EXPECT_EQ(session.print(640), BoardOutcome::failed);
        EXPECT_TRUE(session.lines.empty());
    }

    // A printer board's own notes before its "Printer connected" are its own.
    Session printer;
    printer.board.resetting = {"Board v1.2", "// ready for data", "waiting for the printer"};
    printer.open();
    EXPECT_EQ(printer.print(640), BoardOutcome::printed) << printer.reason;
    // Null stands for a board not found to be foreign: one line starting with "//" is not enough
    // for that.
    EXPECT_EQ(printer.printer->foreign_reason(), nullptr);
    // The line that starts with "//" is kept from the listener even here, while the notes on
    // either side of it are shown.
    EXPECT_EQ(printer.lines, (std::vector<std::string>{"Board v1.2", "waiting for the printer"}));
}

} // namespace
