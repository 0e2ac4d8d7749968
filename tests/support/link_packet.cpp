// SPDX-License-Identifier: GPL-3.0-or-later
// Packets as a Game Boy sends them, apart from the rest of packets.cpp so
// that helper programs link them without the machine.
#include "tests/support/packets.h"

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
