// The capture reader takes its text in pieces of any size: a session read
// a byte at a time, or cut at random, is the session read whole; a line
// longer than any packet is skipped as it streams, without being kept.
#include <gtest/gtest.h>

#include <random>

#include "album/capture.h"
#include "tests/program_run.h"

namespace {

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
    for (size_t n = 0; n < a.prints.size(); ++n) {
        EXPECT_EQ(a.prints[n].tiles, b.prints[n].tiles) << n;
        EXPECT_EQ(a.prints[n].line, b.prints[n].line) << n;
        EXPECT_EQ(a.prints[n].margins, b.prints[n].margins) << n;
    }
    ASSERT_EQ(a.problems.size(), b.problems.size());
    for (size_t n = 0; n < a.problems.size(); ++n) {
        EXPECT_EQ(a.problems[n].line, b.problems[n].line);
        EXPECT_EQ(a.problems[n].text, b.problems[n].text);
    }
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

} // namespace
