// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "common/run_length.h"

namespace {

// What a whole coded stream gave: the bytes in output order, and whether the decoder stood between
// packets after the last one.
struct Decoded {
    std::vector<uint8_t> bytes;
    bool complete;
};

// Each call starts a fresh decoder, so no state carries over between cases. A control byte yields
// a count of 0 and adds nothing.
Decoded decode(const std::vector<uint8_t> &coded) {
    RunLengthDecoder decoder;
    Decoded result;
    for (uint8_t byte : coded) {
        uint8_t value = 0;
        int count = run_length_feed(&decoder, byte, &value);
        result.bytes.insert(result.bytes.end(), size_t(count), value);
    }
    result.complete = run_length_complete(decoder);
    return result;
}

// A control byte below 0x80 announces control + 1 literals; from 0x80 up, the next byte repeats
// control - 0x80 + 2 times, so 0x83 gives 3 + 2 = 5 sevens.
TEST(RunLength, LiteralsAndRunsDecode) {
    struct Case {
        std::vector<uint8_t> coded;
        std::vector<uint8_t> expected;
    } cases[] = {
        {{0x00, 0xAB}, {0xAB}},
        {{0x02, 1, 2, 3}, {1, 2, 3}},
        {{0x80, 0x55}, {0x55, 0x55}},
        {{0x83, 0x07, 0x01, 0xFF, 0xEE}, {7, 7, 7, 7, 7, 0xFF, 0xEE}},
        // A control byte may stand where a literal's value would look like one.
        {{0x01, 0x80, 0xFF, 0x81, 0x80}, {0x80, 0xFF, 0x80, 0x80, 0x80}},
    };
    for (const Case &c : cases) {
        Decoded d = decode(c.coded);
        EXPECT_EQ(d.bytes, c.expected);
        EXPECT_TRUE(d.complete);
    }
}

TEST(RunLength, LongestRunsAndLiterals) {
    // 0x7F + 2 = 129 copies.
    Decoded run = decode({0xFF, 0x3C});
    EXPECT_EQ(run.bytes, std::vector<uint8_t>(129, 0x3C));
    std::vector<uint8_t> coded{0x7F};
    for (int i = 0; i < 128; ++i) coded.push_back(uint8_t(i));
    Decoded literals = decode(coded);
    // Must stop the test on a short result, since bytes[127] below would read past the end.
    ASSERT_EQ(literals.bytes.size(), 128u);
    EXPECT_EQ(literals.bytes[127], 127);
}

// In the third case 0x81 completes three nines, then 0x05 announces six literals that never come.
TEST(RunLength, RunCutShortIsIncompleteAndKeepsWhatDecoded) {
    struct Case {
        std::vector<uint8_t> coded;
        std::vector<uint8_t> kept;
    } cases[] = {
        {{0x80}, {}},
        {{0x03, 1, 2}, {1, 2}},
        {{0x81, 9, 0x05}, {9, 9, 9}},
        {{0x00}, {}},
    };
    for (const Case &c : cases) {
        Decoded d = decode(c.coded);
        EXPECT_EQ(d.bytes, c.kept);
        EXPECT_FALSE(d.complete);
    }
}

} // namespace
