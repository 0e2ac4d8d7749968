// The capture reader a line at a time, as a device streams it, against
// the whole text read at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/capture.h"

namespace {

std::string capture_text(const std::string &name) {
    std::ifstream file(std::string(PIXOR_FIXTURES) + "/captures/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void expect_same(const CaptureSession &a, const CaptureSession &b) {
    EXPECT_EQ(a.dump, b.dump);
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
TEST(CaptureReader, LineByLinePrintsAsTheyComeAndEndsAsTheWholeText) {
    for (const char *name : {"game-boy-camera.txt", "pokemon-trading-cards.txt",
                             "nakayoshi-cooking-series-1-oishii-cake-ya-san.txt"}) {
        SCOPED_TRACE(name);
        std::string text = capture_text(name);
        ASSERT_FALSE(text.empty());
        CaptureSession whole = read_capture(text);
        ASSERT_FALSE(whole.prints.empty());
        for (const char *line_end : {"", "\r"}) {
            CaptureReader reader;
            std::istringstream lines(text);
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number) {
                reader.read_line(line + line_end);
                size_t printed = 0;
                while (printed < whole.prints.size() && whole.prints[printed].line <= number)
                    ++printed;
                ASSERT_EQ(reader.session().prints.size(), printed) << "after line " << number;
            }
            expect_same(reader.finish(), whole);
            EXPECT_TRUE(reader.session().prints.empty()); // afresh
        }
    }
}

// A link dump's packets span lines: they are read at the end.
TEST(CaptureReader, ALinkDumpIsReadAtTheEnd) {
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
    CaptureReader reader;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) reader.read_line(line);
    EXPECT_TRUE(reader.session().prints.empty());
    expect_same(reader.finish(), whole);
}

} // namespace
