// Printer packets as the Game Boy's side sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sync bytes, command, compression flag, length, data, checksum (the
// 16-bit sum of command to last data byte, plus checksum_error to make it
// wrong), and two zero bytes during which the printer answers.
std::vector<uint8_t> link_packet(uint8_t command, const std::vector<uint8_t> &data = {},
                                 uint8_t compression = 0, uint16_t checksum_error = 0);
