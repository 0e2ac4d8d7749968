// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/packets.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "machine/io.h"

uint8_t printer_exchange(uint8_t byte) {
    uint8_t answer = 0;
    for (int bit = 7; bit >= 0; --bit) {
        // The data level goes out with the clock bit 0x04 low, then is held as the clock rises: a
        // 1 bit writes 0x08, then 0x0C.
        uint8_t level = (byte >> bit) & 1 ? 0x08 : 0x00;
        outb(0x378, level);
        outb(0x378, uint8_t(level | 0x04));
        answer = uint8_t(answer << 1 | ((inb(0x379) & 0x20) ? 1 : 0));
    }
    return answer;
}

std::pair<uint8_t, uint8_t> send_to_printer(const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> read;
    for (uint8_t byte : bytes) read.push_back(printer_exchange(byte));
    size_t n = read.size();
    // Needs at least two bytes. An early nonzero answer fails the test, yet the pair is still
    // returned.
    EXPECT_EQ(std::count(read.begin(), read.end() - 2, 0), long(n - 2)) << "answer too early";
    return {read[n - 2], read[n - 1]};
}
