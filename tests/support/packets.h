// SPDX-License-Identifier: GPL-3.0-or-later
// Printer packets as the Game Boy's side sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Sync bytes, command, compression flag, length, data, checksum (the
// 16-bit sum of command to last data byte, plus checksum_error to make it
// wrong), and two zero bytes during which the printer answers.
std::vector<uint8_t> link_packet(uint8_t command, const std::vector<uint8_t> &data = {},
                                 uint8_t compression = 0, uint16_t checksum_error = 0);

// Plays the sender on the printer's pins through the port's registers: one
// byte out on pins 4 and 5, most significant bit first; returns the bits
// read on pin 12 (status bit 5) after each rising clock edge.
uint8_t printer_exchange(uint8_t byte);
// Sends the packet; returns the two answer bytes, checking that the printer
// kept the line low through the rest of the packet.
std::pair<uint8_t, uint8_t> send_to_printer(const std::vector<uint8_t> &bytes);
