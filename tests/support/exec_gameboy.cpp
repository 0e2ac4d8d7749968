// SPDX-License-Identifier: GPL-3.0-or-later
// A Game Boy on the cable through the link protocol of `--link exec:`, as
// a program of each build's own (exec_gameboy.py needs a Python that a
// Windows test has not): prints one small picture (initialise, one data
// packet of 640 bytes, status, the empty data packet, print), a character
// per clock pulse and the answer read after each, then quits.
#include <cstdio>

#include "tests/support/packets.h"

int main() {
    std::vector<uint8_t> picture(640);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7 + (i >> 5));
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t> &packet :
         {link_packet(0x01), link_packet(0x04, picture), link_packet(0x0F), link_packet(0x04),
          link_packet(0x02, {1, 0x13, 0xE4, 0x40})})
        stream.insert(stream.end(), packet.begin(), packet.end());
    for (uint8_t byte : stream) {
        for (int bit = 7; bit >= 0; --bit) {
            std::putchar((byte >> bit) & 1 ? '1' : '0');
            std::fflush(stdout);
            int answer = std::getchar();
            if (answer != '0' && answer != '1') {
                std::fputs("no answer from the PC\n", stderr);
                return 1;
            }
        }
        std::fputs("..", stdout);
    }
    std::putchar('q');
    std::fflush(stdout);
    return 0;
}
