// SPDX-License-Identifier: GPL-3.0-or-later
// Run-length coding of a data packet's field, decoded a byte at a time.
//
// A control byte c below 0x80 is followed by c + 1 bytes as they are; from
// 0x80 on, by one byte repeated c - 0x80 + 2 times. Each packet is coded
// on its own: a decoder starts afresh for every packet.
#pragma once

#include <cstdint>

struct RunLengthDecoder {
    uint8_t literals_left = 0; // bytes still to copy as they are
    bool repeat_next = false;  // the next byte is repeated repeat_count times
    uint8_t repeat_count = 0;
};

// Takes the next coded byte; returns how many times *value is to be
// written out (0 while a control byte is read, 1 for a literal, 2-129 for
// a run).
int run_length_feed(RunLengthDecoder *decoder, uint8_t byte, uint8_t *value);
// True between runs: a packet that ends otherwise ended inside a run.
bool run_length_complete(const RunLengthDecoder &decoder);
