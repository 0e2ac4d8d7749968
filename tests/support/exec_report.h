// SPDX-License-Identifier: GPL-3.0-or-later
// What tests/support/exec_gameboy.py reports: the bytes it sent over
// `--link exec:` and the answer level after every pulse.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct HelperReport {
    std::vector<uint8_t> sent;
    std::string levels; // the answer after every pulse
};

inline HelperReport read_report(const std::string &path) {
    std::ifstream file(path);
    HelperReport report;
    std::string line;
    std::getline(file, line);
    std::istringstream bytes(line);
    std::string hex;
    while (bytes >> hex) report.sent.push_back(uint8_t(std::stoi(hex, nullptr, 16)));
    std::getline(file, report.levels);
    return report;
}

// What the Game Boy reads during byte `index`: at each pulse, the level
// answered after the one before (the port starts at 0).
inline uint8_t byte_read(const HelperReport &report, size_t index) {
    uint8_t byte = 0;
    for (size_t pulse = index * 8; pulse < index * 8 + 8; ++pulse)
        byte = uint8_t(byte << 1 | (pulse > 0 && report.levels.at(pulse - 1) == '1'));
    return byte;
}
