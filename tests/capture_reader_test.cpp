// SPDX-License-Identifier: GPL-3.0-or-later
// The capture reader as a device streams it: line by line or in pieces of
// any size it gives what the whole text read at once gives; a print is
// there once its packet is read; a line longer than any packet is skipped
// as it streams, without being kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "common/capture.h"
#include "tests/support/program_run.h"

namespace {

std::string capture_text(const std::string &name) {
    std::ifstream file(std::string(PIXOR_FIXTURES) + "/captures/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// What a reader told, as read_capture keeps it.
struct Collected : CaptureSink {
    CaptureSession session;
    size_t packets = 0;
    void packet(int, const uint8_t *, size_t) override { ++packets; }
    void print(const CapturePrint &print) override { session.prints.push_back(print); }
    void problem(int line, const std::string &text, bool) override {
        session.problems.push_back({line, text});
    }
};

void expect_same(const CaptureSession &a, const CaptureSession &b) {
    ASSERT_EQ(a.prints.size(), b.prints.size());
    for (size_t i = 0; i < a.prints.size(); ++i) {
        EXPECT_EQ(a.prints[i].tiles, b.prints[i].tiles);
        EXPECT_EQ(a.prints[i].line, b.prints[i].line);
        EXPECT_EQ(a.prints[i].margins, b.prints[i].margins);
        EXPECT_EQ(a.prints[i].palette, b.prints[i].palette);
    }
    ASSERT_EQ(a.problems.size(), b.problems.size());
    for (size_t i = 0; i < a.problems.size(); ++i) {
        EXPECT_EQ(a.problems[i].line, b.problems[i].line);
        EXPECT_EQ(a.problems[i].text, b.problems[i].text);
    }
}

// Each print is there as soon as the line of its print packet is read, and
// the end gives what the whole text gives, with either line end.
TEST(CaptureReaderTest, LineByLinePrintsAsTheyComeAndEndsAsTheWholeText) {
    for (const char *name : {"game-boy-camera.txt", "pokemon-trading-cards.txt",
                             "nakayoshi-cooking-series-1-oishii-cake-ya-san.txt"}) {
        SCOPED_TRACE(name);
        std::string text = capture_text(name);
        ASSERT_FALSE(text.empty());
        CaptureSession whole = read_capture(text);
        ASSERT_FALSE(whole.prints.empty());
        for (const char *line_end : {"\n", "\r\n"}) {
            Collected collected;
            CaptureReader reader(&collected);
            std::istringstream lines(text);
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number) {
                line += line_end;
                reader.feed(line.data(), line.size());
                size_t printed = 0;
                while (printed < whole.prints.size() && whole.prints[printed].line <= number)
                    ++printed;
                ASSERT_EQ(collected.session.prints.size(), printed) << "after line " << number;
            }
            reader.finish();
            reader.report_unprinted();
            EXPECT_FALSE(reader.dump());
            expect_same(collected.session, whole);
        }
    }
}

// A link dump's packets span lines: each is taken once the bytes after it
// tell where the next one starts, the last at the end.
TEST(CaptureReaderTest, ALinkDumpIsReadAsItsPacketsEnd) {
    std::string text;
    for (unsigned byte : {0x88u, 0x33u, 0x02u, 0x00u, 0x04u, 0x00u, 0x01u, 0x13u, 0xE4u, 0x40u,
                          0x3Eu, 0x01u, 0x81u, 0x00u}) {
        char line[40];
        std::snprintf(line, sizeof line, "%03u ", byte);
        text += line;
        for (int bit = 7; bit >= 0; --bit) text += (byte >> bit) & 1 ? '1' : '0';
        text += " 0 0 0\n"; // the phase position and more
    }
    CaptureSession whole = read_capture(text);
    ASSERT_TRUE(whole.dump);
    ASSERT_EQ(whole.prints.size(), 1u);
    Collected collected;
    CaptureReader reader(&collected);
    reader.feed(text.data(), text.size());
    EXPECT_TRUE(collected.session.prints.empty());
    reader.finish();
    EXPECT_TRUE(reader.dump());
    expect_same(collected.session, whole);
    // Followed by more, the print is taken before the end.
    Collected again;
    CaptureReader longer(&again);
    longer.feed(text.data(), text.size());
    longer.feed(text.data(), text.size());
    EXPECT_EQ(again.session.prints.size(), 1u);
}

TEST(CaptureReaderTest, PiecesOfAnySizeGiveTheWholeSession) {
    std::string camera =
        text_of(read_file(std::string(PIXOR_FIXTURES) + "/captures/game-boy-camera.txt"));
    std::string dump = text_of(read_file(std::string(PIXOR_FIXTURES) + "/short_session.out"));
    // Damage of each kind the reader reports: a bad checksum, a packet cut
    // short, bytes outside packets, a line that is not hex, CR LF ends.
    std::string damaged = "88 33 0F 00 00 00 10 00 81 00\r\n88 33 04 00 80 02 11\r\n12 34\r\n"
                          "zz\r\n" +
                          camera;
    std::mt19937 random(17);
    for (const std::string *text : {&camera, &dump, &damaged}) {
        CaptureSession whole = read_capture(*text);
        ASSERT_FALSE(whole.prints.empty() && whole.problems.empty());
        EXPECT_EQ(whole.dump, text == &dump);
        for (int cut = 0; cut < 3; ++cut) {
            SCOPED_TRACE(cut);
            Collected collected;
            CaptureReader reader(&collected);
            for (size_t at = 0; at < text->size();) {
                size_t piece = cut == 0 ? 1 : std::min(text->size() - at, size_t(random() % 700));
                reader.feed(text->data() + at, piece);
                at += piece;
            }
            reader.finish();
            reader.report_unprinted();
            EXPECT_EQ(reader.dump(), whole.dump);
            expect_same(collected.session, whole);
        }
    }
}

TEST(CaptureReaderTest, OverlongLineIsSkippedAsItStreams) {
    Collected collected;
    CaptureReader reader(&collected);
    std::string piece(4096, 'a');
    for (size_t fed = 0; fed < 4 * CAPTURE_LINE_LIMIT; fed += piece.size())
        reader.feed(piece.data(), piece.size());
    // Said once, while the line still streams.
    ASSERT_EQ(collected.session.problems.size(), 1u);
    EXPECT_EQ(collected.session.problems[0].line, 1);
    EXPECT_NE(collected.session.problems[0].text.find("longer than any packet"), std::string::npos);
    std::string after = "\n88 33 0F 00 00 00 0F 00 81 00\n";
    reader.feed(after.data(), after.size());
    reader.finish();
    EXPECT_EQ(collected.packets, 1u);
    EXPECT_EQ(collected.session.problems.size(), 1u);
    EXPECT_EQ(reader.lines(), 2);
}

// A word that is not hex is named with its control bytes escaped, C1 ones
// and stray bytes too, so that a capture cannot send escape sequences to a
// terminal or a window's title; printable text, UTF-8 included, stays.
TEST(CaptureReaderTest, AWordThatIsNotHexShowsNoControlByte) {
    struct Case {
        std::string word, shown;
    } cases[] = {
        {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"}, // OSC: the window's title
        {"\x1B[2J\x1B[31m", "\\x1B[2J\\x1B[31m"},   // SGR and a cleared screen
        {"\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m"}, // CSI as UTF-8's C1
        {"\x9B"
         "31m\x7F",
         "\\x9B31m\\x7F"},              // a raw C1 byte, DEL
        {"caf\xC3\xA9", "caf\xC3\xA9"}, // UTF-8 as it is
        {"\xE2\x82", "\\xE2\\x82"},     // a character cut short
        {"zz", "zz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        CaptureSession session = read_capture("88 33 " + c.word + " 00\n");
        ASSERT_EQ(session.problems.size(), 1u);
        EXPECT_EQ(session.problems[0].text, "'" + c.shown + "' is not a hex byte: line skipped");
    }
}

} // namespace
