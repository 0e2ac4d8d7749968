// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/peers/gameboy.h"
#include "machine/host/messages.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "common/counted.h"
#include "common/file_reading.h"
#include "machine/host/decimal.h"
#include "machine/peers/peer_drivers.h"

namespace {

// Plays a Game Boy that sends print jobs bit by bit over the link cable and reads the printer's
// answers on the same pulses. Settings are parsed into options, from which each print's packets
// are built when the port listens and stacked in a queue. The driver loop asks for the next action
// time, then calls the action, which moves one bit; the first call is what loads a print, so it
// has to come before any action. At a packet's end the answer bytes decide whether a corrected
// copy or a status poll is pushed, and an empty queue ends the print.
constexpr size_t DATA_CHUNK = 640;
constexpr uint8_t STATUS_BUSY = 0x02;
constexpr uint8_t STATUS_DONE = 0x04;
constexpr uint8_t STATUS_CHECKSUM_ERROR = 0x01;

// The sum covers command, flag, length and data, not the two sync bytes, and wraps at 16 bits;
// length and checksum go low byte first. The closing two zeros clock out the printer's answer. A
// packet with no data is therefore 10 bytes: for command 0x01 they are 88 33 01 00 00 00 01 00 00
// 00.
std::vector<uint8_t> make_packet(uint8_t command, uint8_t flag, const uint8_t *data, size_t length,
                                 bool corrupt = false) {
    std::vector<uint8_t> bytes;
    uint16_t sum = 0;
    auto add = [&](uint8_t byte, bool summed) {
        bytes.push_back(byte);
        if (summed) sum = uint16_t(sum + byte);
    };
    add(0x88, false);
    add(0x33, false);
    add(command, true);
    add(flag, true);
    add(uint8_t(length & 0xFF), true);
    add(uint8_t(length >> 8), true);
    for (size_t i = 0; i < length; ++i) add(data[i], true);
    // XOR with a nonzero constant changes every sum, so a corrupted packet always differs from its
    // right twin; the resend logic finds it by that difference.
    uint16_t checksum = corrupt ? uint16_t(sum ^ 0x5A5A) : sum;
    add(uint8_t(checksum & 0xFF), false);
    add(uint8_t(checksum >> 8), false);
    add(0x00, false);
    add(0x00, false);
    return bytes;
}

// Run-length coding as games do it: a run of three or more equal bytes
// (up to 129) is 0x80 + length - 2 and the byte; other bytes go as
// literals, up to 128 after a control byte of their count less one.
std::vector<uint8_t> run_length_code(const uint8_t *data, size_t length) {
    // Bytes from literal_start up to i are scanned but not yet written. For A A B B B the run of
    // two is passed over, then the run of three first flushes 01 A A and adds 81 B. A literal
    // count byte is at most 0x7F and a run's at least 0x81, so the top bit tells them apart.
    std::vector<uint8_t> coded;
    size_t literal_start = 0;
    auto flush_literals = [&](size_t end) {
        while (literal_start < end) {
            size_t count = std::min<size_t>(128, end - literal_start);
            coded.push_back(uint8_t(count - 1));
            coded.insert(coded.end(), data + literal_start, data + literal_start + count);
            literal_start += count;
        }
    };
    size_t i = 0;
    while (i < length) {
        size_t run = 1;
        while (i + run < length && run < 129 && data[i + run] == data[i]) ++run;
        // The short run stays pending as literals, because literal_start does not move.
        if (run < 3) {
            i += run;
            continue;
        }
        flush_literals(i);
        coded.push_back(uint8_t(0x80 + run - 2));
        coded.push_back(data[i]);
        i += run;
        literal_start = i;
    }
    // Literals after the last run are still pending here and would be lost without this.
    flush_literals(length);
    return coded;
}

// One print's packets; the data packet numbered `corrupt` (from 1) with a
// wrong checksum.
std::vector<std::vector<uint8_t>> print_packets(const GameBoyOptions &options, int corrupt) {
    std::vector<std::vector<uint8_t>> packets;
    packets.push_back(make_packet(0x01, 0, nullptr, 0));
    packets.push_back(make_packet(0x0F, 0, nullptr, 0));
    int data_packets = 0;
    for (size_t offset = 0; offset < options.picture.size(); offset += DATA_CHUNK) {
        size_t length = std::min(DATA_CHUNK, options.picture.size() - offset);
        const uint8_t *band = options.picture.data() + offset;
        // Counting starts at 1, so corrupt == 0 spoils nothing. The empty data packet after the
        // loop is counted too: a 5760-byte picture makes nine packets of 640 bytes, and number 10
        // is the empty one.
        bool wrong = ++data_packets == corrupt;
        std::vector<uint8_t> coded;
        if (options.compress) coded = run_length_code(band, length);
        // Coding can lengthen a band without runs, so it is used only when strictly shorter; the
        // flag byte, 1 or 0, tells the printer which form it gets.
        if (options.compress && coded.size() < length)
            packets.push_back(make_packet(0x04, 1, coded.data(), coded.size(), wrong));
        else
            packets.push_back(make_packet(0x04, 0, band, length, wrong));
        packets.push_back(make_packet(0x0F, 0, nullptr, 0));
    }
    packets.push_back(make_packet(0x04, 0, nullptr, 0, ++data_packets == corrupt));
    const uint8_t print[4] = {1, options.margins, options.palette, options.exposure};
    packets.push_back(make_packet(0x02, 0, print, 4));
    return packets;
}

} // namespace

// Makes 160 by 144 pixels as 20 by 18 tiles of 16 bytes, two bytes to a pixel row: the first holds
// the low bit of each colour, the second the high bit. Pixel x = 9, y = 10 has offset 320 + 16 + 4
// = 340 and mask 0x40; its colour is 2, so only byte 341 gets the bit.
std::vector<uint8_t> gameboy_test_picture() {
    std::vector<uint8_t> tiles(5760);
    // Diagonal bands of the four shades, a band to every 8 pixels.
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 160; ++x) {
            int colour = ((x + y) / 8 + x / 40) % 4;
            size_t offset = size_t((y / 8) * 320 + (x / 8) * 16 + (y % 8) * 2);
            uint8_t bit = uint8_t(0x80 >> (x % 8));
            if (colour & 1) tiles[offset] |= bit;
            if (colour & 2) tiles[offset + 1] |= bit;
        }
    // Sync bytes inside tile data must not be taken for a packet start.
    tiles[1000] = 0x88;
    tiles[1001] = 0x33;
    tiles[1002] = 0x01;
    return tiles;
}

std::vector<uint8_t> gameboy_print_bytes(const GameBoyOptions &options,
                                         std::vector<PacketSpan> *packets) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t> &packet : print_packets(options, 0)) {
        // Taken before the append, when the size of bytes is still the packet's start; packet[2]
        // is the command, after the two sync bytes.
        if (packets != nullptr) packets->push_back({bytes.size(), packet.size(), packet[2]});
        bytes.insert(bytes.end(), packet.begin(), packet.end());
    }
    return bytes;
}

GameBoy::GameBoy(GameBoyOptions new_options) : options(std::move(new_options)) {
    if (options.prints <= 0) next_time = NEVER;
}

bool GameBoy::finished() const {
    return print >= options.prints;
}

uint64_t GameBoy::next_action_time(uint64_t now) {
    if (finished()) return NEVER;
    if (waiting_to_start) {
        // A print begins once the PC listens, as a user presses print then.
        if (!wire_listening()) return NEVER;
        waiting_to_start = false;
        // The delay counts from the moment the port is found listening, not from the end of the
        // previous print.
        byte_start = now + (print == 0 ? options.start_delay_ns : options.print_gap_ns);
        next_time = byte_start;
        // The wrong checksum comes once, in the first print.
        std::vector<std::vector<uint8_t>> packets =
            print_packets(options, print == 0 ? options.corrupt_data : 0);
        std::vector<std::vector<uint8_t>> right = print_packets(options, 0);
        queue.clear();
        // Filled backwards so that the first packet ends up at the back, where packets are taken;
        // a later push_back then goes out ahead of all that remain.
        for (size_t i = packets.size(); i-- > 0;) {
            bool corrupt = packets[i] != right[i];
            queue.push_back(
                {std::move(packets[i]), corrupt ? std::move(right[i]) : std::vector<uint8_t>()});
        }
        packet = std::move(queue.back());
        queue.pop_back();
        byte_index = 0;
        polls = 0;
    }
    return next_time;
}

// Runs before the queue is checked for emptiness, so a packet pushed here keeps the print going.
// The resent copy has no resend of its own and so goes out at most once.
void GameBoy::answered(uint8_t command, uint8_t first, uint8_t second) {
    answer_log.push_back({command, first, second});
    if (!packet.resend.empty() && (second & STATUS_CHECKSUM_ERROR)) {
        queue.push_back({std::move(packet.resend), {}});
        return;
    }
    // Status packets sent between data packets also carry 0x0F; polls is still 0 then, which keeps
    // them from starting the wait.
    bool after_print = command == 0x02 || (command == 0x0F && polls > 0);
    if (!options.wait_done || !after_print) return;
    // A second byte of 0x04 ends the wait; 0x06, done but still busy, polls again.
    if (first == 0x81 && (second & STATUS_DONE) && !(second & STATUS_BUSY)) return;
    if (polls == options.max_polls) {
        message_line("gameboy: the printer never finished: not done after %s",
                     counted(polls, "status poll").c_str());
        return;
    }
    ++polls;
    queue.push_back({make_packet(0x0F, 0, nullptr, 0), {}});
}

void GameBoy::act(uint64_t now) {
    (void)now;
    if (finished() || waiting_to_start) return;
    uint64_t period = NS_PER_SECOND / options.clock_hz;
    // The stray pulse uses up no bit and no pulse number: the due bit follows half a period later,
    // and those after it keep their times, since these count from byte_start.
    if (pulse_number == options.extra_pulse && !stray_pulse_done) {
        stray_pulse_done = true;
        wire_clock_pulse(false);
        next_time += period / 2;
        return;
    }
    uint8_t byte = packet.bytes[byte_index];
    bool level = (byte >> (7 - bit)) & 1;
    // Sampled before the pulse, so each bit read is the level the printer set after the previous
    // one.
    reading = uint8_t(reading << 1 | (wire_printer_level() ? 1 : 0));
    // A dropped pulse still advances the bit and the time, so the printer gets one bit too few and
    // sees the rest shifted.
    if (pulse_number != options.drop_pulse) wire_clock_pulse(level);
    ++pulse_number;
    if (++bit < 8) {
        // Multiplying before dividing keeps rounding from adding up: at 8192 Hz eight bits take
        // 976562 ns, where eight rounded periods would give 976560.
        next_time = byte_start + uint64_t(bit) * NS_PER_SECOND / options.clock_hz;
        return;
    }
    sent_bytes.push_back(byte);
    read_bytes.push_back(reading);
    bit = 0;
    reading = 0;
    ++byte_index;
    uint64_t byte_end = byte_start + 8 * NS_PER_SECOND / options.clock_hz;
    bool packet_ends = byte_index == packet.bytes.size();
    if (packet_ends) {
        size_t last = read_bytes.size() - 1;
        // The last two bytes read came in while the packet's closing zeros went out, so they are
        // the answer.
        answered(packet.bytes[2], read_bytes[last - 1], read_bytes[last]);
        if (queue.empty()) {
            ++print;
            waiting_to_start = true;
            next_time = NEVER;
            return;
        }
        packet = std::move(queue.back());
        queue.pop_back();
        byte_index = 0;
    }
    byte_start = byte_end + (packet_ends ? options.packet_gap_ns : options.byte_gap_ns);
    next_time = byte_start;
}

std::vector<GameBoy::Answer> GameBoy::answers() const {
    return answer_log;
}

namespace {

// The number options and their ranges.
const NumberOption NUMBER_OPTIONS[] = {
    {"prints", 0, 1'000'000},    {"clock", 1, 100'000'000},    {"gap", 0, 60'000'000},
    {"drop", -1, 1'000'000'000}, {"extra", -1, 1'000'000'000}, {"compress", 0, 1},
    {"polls", 0, 1'000'000},     {"checksum", 0, 1'000'000},
};

bool parse_gameboy(const std::string &settings, GameBoyOptions *options, PeerFailure *failure) {
    std::string *error = &failure->line;
    options->picture = gameboy_test_picture();
    std::stringstream list(settings);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty()) continue;
        // Only the first equals sign splits, so a picture's path may contain more of them, but not
        // a comma, which ends the item. When a key is repeated, the last one counts.
        size_t equals = item.find('=');
        std::string key = item.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
        long long number = 0;
        if (key == "picture") {
            std::string bytes, reason;
            if (!read_user_file(value, GAMEBOY_PICTURE_LIMIT, &bytes, &reason)) {
                failure->unavailable("cannot read picture file '" + value + "': " + reason);
                return false;
            }
            options->picture.assign(bytes.begin(), bytes.end());
            continue;
        }
        if (key == "wait") {
            if (value != "done" && value != "none") {
                *error = "bad value in gameboy option '" + item + "' (done or none)";
                return false;
            }
            options->wait_done = value == "done";
            continue;
        }
        if (parse_number_option(NUMBER_OPTIONS, "gameboy", item, &number, error) == nullptr)
            return false;
        if (key == "prints")
            options->prints = int(number);
        else if (key == "clock")
            options->clock_hz = uint32_t(number);
        else if (key == "gap")
            options->byte_gap_ns = uint64_t(number) * 1000;
        else if (key == "drop")
            options->drop_pulse = number;
        else if (key == "extra")
            options->extra_pulse = number;
        else if (key == "compress")
            options->compress = number == 1;
        else if (key == "polls")
            options->max_polls = int(number);
        else
            options->corrupt_data = int(number);
    }
    return true;
}

std::unique_ptr<LinkPeer> open_gameboy(const std::string &settings, bool, PeerFailure *failure) {
    GameBoyOptions options;
    if (!parse_gameboy(settings, &options, failure)) return nullptr;
    return std::make_unique<GameBoy>(std::move(options));
}

} // namespace

const PeerDriver GAMEBOY_DRIVER = {"gameboy", false, false, open_gameboy};
