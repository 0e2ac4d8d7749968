// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/packets.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "machine/io.h"

std::vector<uint8_t> link_packet(uint8_t command, const std::vector<uint8_t> &data,
                                 uint8_t compression, uint16_t checksum_error) {
    std::vector<uint8_t> bytes;
    bytes.reserve(data.size() + 10);
    for (uint8_t byte : {uint8_t(0x88), uint8_t(0x33), command, compression, uint8_t(data.size()),
                         uint8_t(data.size() >> 8)})
        bytes.push_back(byte);
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint16_t sum = checksum_error;
    for (size_t i = 2; i < bytes.size(); ++i) sum = uint16_t(sum + bytes[i]);
    for (uint8_t byte : {uint8_t(sum), uint8_t(sum >> 8), uint8_t(0), uint8_t(0)})
        bytes.push_back(byte);
    return bytes;
}

uint8_t printer_exchange(uint8_t byte) {
    uint8_t answer = 0;
    for (int bit = 7; bit >= 0; --bit) {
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
    EXPECT_EQ(std::count(read.begin(), read.end() - 2, 0), long(n - 2)) << "answer too early";
    return {read[n - 2], read[n - 1]};
}
