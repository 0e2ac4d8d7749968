// SPDX-License-Identifier: GPL-3.0-or-later
// A byte stream on the cable, clocked like a Game Boy, for reception tests.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "machine/pc/cable.h"

class StreamPeer : public LinkPeer {
  public:
    explicit StreamPeer(std::vector<uint8_t> bytes, uint64_t bit_time = NS_PER_SECOND / 8192,
                        uint64_t byte_gap = 230'000)
        : bytes(std::move(bytes)), bit_time(bit_time), byte_gap(byte_gap) {}
    uint64_t next_action_time(uint64_t now) override {
        if (finished()) return NEVER;
        if (!started) {
            if (!wire_listening()) return NEVER;
            started = true;
            next_time = now + 1'000'000;
        }
        return next_time;
    }
    void act(uint64_t) override {
        uint8_t byte = bytes[index];
        reading = uint8_t(reading << 1 | wire_printer_level());
        if (pulse++ != lost_pulse) wire_clock_pulse((byte >> (7 - bit)) & 1);
        next_time += bit_time;
        if (++bit == 8) {
            read.push_back(reading);
            bit = 0;
            reading = 0;
            ++index;
            next_time += byte_gap;
            auto pause = pauses.find(index);
            if (pause != pauses.end()) next_time += pause->second;
        }
    }
    bool finished() const override { return index >= bytes.size(); }
    std::vector<uint8_t> read;
    // Extra time before the byte with that index; the pulse with this
    // number (from 0) lost on the cable, or -1.
    std::map<size_t, uint64_t> pauses;
    int64_t lost_pulse = -1;

  private:
    std::vector<uint8_t> bytes;
    uint64_t bit_time, byte_gap;
    size_t index = 0;
    int64_t pulse = 0;
    int bit = 0;
    uint8_t reading = 0;
    bool started = false;
    uint64_t next_time = 0;
};
