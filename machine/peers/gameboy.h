// SPDX-License-Identifier: GPL-3.0-or-later
// A Game Boy printing to the PC, as a camera prints: initialise, status,
// then for every 640 bytes of the picture a data packet and a status
// packet, the empty data packet and the print packet. It clocks the link
// itself, most significant bit first, and reads the printer's answer bit at
// every clock: the level written after one pulse is read at the next.
// Other games: with `compress` each band goes run-length coded (flag 1),
// or as it is where coding would not make it shorter; with `wait_done` it
// polls the status after the print until the printer says done (0x04, not
// busy), at most `max_polls` times, then gives up and says so on stderr;
// with `corrupt_data` the checksum of that data packet (from 1) is wrong the
// first time, and the packet is sent again when the answer shows bit 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/pc/cable.h"

// A Game Boy's link timing: its clock, the gap the camera leaves between
// bytes, and between packets (also the pace of a replayed capture).
constexpr uint32_t GAMEBOY_CLOCK_HZ = 8192;
constexpr uint64_t GAMEBOY_BYTE_GAP_NS = 230'000;
constexpr uint64_t GAMEBOY_PACKET_GAP_NS = 2'000'000;

struct GameBoyOptions {
    std::vector<uint8_t> picture; // tiles in the program's layout
    int prints = 1;
    uint32_t clock_hz = GAMEBOY_CLOCK_HZ;
    uint64_t byte_gap_ns = GAMEBOY_BYTE_GAP_NS;
    uint64_t packet_gap_ns = GAMEBOY_PACKET_GAP_NS;
    uint64_t print_gap_ns = 1'000'000'000;
    uint64_t start_delay_ns = 100'000'000; // after the port starts listening
    uint8_t margins = 0x13;
    uint8_t palette = 0xE4;
    uint8_t exposure = 0x40;
    // Misframing: the pulse with this number (from 0, over the session) is
    // lost on the cable, or a stray pulse comes before it; -1 for none.
    int64_t drop_pulse = -1;
    int64_t extra_pulse = -1;
    bool compress = false;
    bool wait_done = false;
    int max_polls = 1000;
    int corrupt_data = 0;
};

// The longest picture file the Game Boy takes: PIXOR keeps at most 32000
// bytes of a picture, so more would never be seen.
constexpr size_t GAMEBOY_PICTURE_LIMIT = 32000;

// 5760 bytes: one screen, all four colours, with 0x88 0x33 inside its data.
std::vector<uint8_t> gameboy_test_picture();

// The bytes of one print as sent when every answer is right: every packet
// with checksum and two zero bytes.
struct PacketSpan {
    size_t first;  // index of the sync byte in the print's bytes
    size_t length; // bytes including the two answer bytes
    uint8_t command;
};
std::vector<uint8_t> gameboy_print_bytes(const GameBoyOptions &options,
                                         std::vector<PacketSpan> *packets = nullptr);

class GameBoy : public LinkPeer {
  public:
    explicit GameBoy(GameBoyOptions options);
    uint64_t next_action_time(uint64_t now) override;
    void act(uint64_t now) override;
    bool finished() const override;
    bool keeps_own_time() const override { return true; }

    // Probes for tests: what went over the cable, every byte sent and the
    // byte read back during each.
    const std::vector<uint8_t> &sent() const { return sent_bytes; }
    const std::vector<uint8_t> &read() const { return read_bytes; }
    struct Answer {
        uint8_t command;
        uint8_t first;
        uint8_t second;
    };
    // The two answer bytes read for every packet, in order.
    std::vector<Answer> answers() const;

  private:
    // The packet just sent was answered: what comes next in this print.
    void answered(uint8_t command, uint8_t first, uint8_t second);
    GameBoyOptions options;
    struct Outgoing {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> resend; // when its checksum is wrong on purpose: the packet right
    };
    std::vector<Outgoing> queue; // this print's packets to come, the next last
    Outgoing packet;             // the packet being sent
    std::vector<Answer> answer_log;
    std::vector<uint8_t> sent_bytes;
    std::vector<uint8_t> read_bytes;
    int print = 0;
    int polls = 0;
    size_t byte_index = 0;
    int bit = 0;
    uint8_t reading = 0;
    int64_t pulse_number = 0;
    bool stray_pulse_done = false;
    bool waiting_to_start = true;
    uint64_t byte_start = 0;
    uint64_t next_time = NEVER;
};
