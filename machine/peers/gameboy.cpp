#include "machine/peers/gameboy.h"

#include <algorithm>
#include <sstream>

#include "machine/core/decimal.h"
#include "machine/host/host_files.h"
#include "machine/peers/peer_drivers.h"

namespace {

constexpr size_t DATA_CHUNK = 640;

void append_packet(std::vector<uint8_t> *bytes, std::vector<PacketSpan> *packets, uint8_t command,
                   const uint8_t *data, size_t length) {
    size_t first = bytes->size();
    uint16_t sum = 0;
    auto add = [&](uint8_t byte, bool summed) {
        bytes->push_back(byte);
        if (summed) sum = uint16_t(sum + byte);
    };
    add(0x88, false);
    add(0x33, false);
    add(command, true);
    add(0x00, true); // not compressed
    add(uint8_t(length & 0xFF), true);
    add(uint8_t(length >> 8), true);
    for (size_t i = 0; i < length; ++i) add(data[i], true);
    uint16_t checksum = sum;
    add(uint8_t(checksum & 0xFF), false);
    add(uint8_t(checksum >> 8), false);
    add(0x00, false);
    add(0x00, false);
    if (packets != nullptr) packets->push_back({first, bytes->size() - first, command});
}

} // namespace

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
    append_packet(&bytes, packets, 0x01, nullptr, 0);
    append_packet(&bytes, packets, 0x0F, nullptr, 0);
    for (size_t offset = 0; offset < options.picture.size(); offset += DATA_CHUNK) {
        size_t length = std::min(DATA_CHUNK, options.picture.size() - offset);
        append_packet(&bytes, packets, 0x04, options.picture.data() + offset, length);
        append_packet(&bytes, packets, 0x0F, nullptr, 0);
    }
    append_packet(&bytes, packets, 0x04, nullptr, 0);
    const uint8_t print[4] = {1, options.margins, options.palette, options.exposure};
    append_packet(&bytes, packets, 0x02, print, 4);
    return bytes;
}

GameBoy::GameBoy(GameBoyOptions new_options) : options(std::move(new_options)) {
    print_bytes = gameboy_print_bytes(options, &packets);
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
        byte_start = now + (print == 0 ? options.start_delay_ns : options.print_gap_ns);
        next_time = byte_start;
    }
    return next_time;
}

void GameBoy::act(uint64_t now) {
    (void)now;
    if (finished() || waiting_to_start) return;
    uint64_t period = NS_PER_SECOND / options.clock_hz;
    if (pulse_number == options.extra_pulse && !stray_pulse_done) {
        stray_pulse_done = true;
        wire_clock_pulse(false);
        next_time += period / 2;
        return;
    }
    uint8_t byte = print_bytes[byte_index];
    bool level = (byte >> (7 - bit)) & 1;
    reading = uint8_t(reading << 1 | (wire_printer_level() ? 1 : 0));
    if (pulse_number != options.drop_pulse) wire_clock_pulse(level);
    ++pulse_number;
    if (++bit < 8) {
        next_time = byte_start + uint64_t(bit) * NS_PER_SECOND / options.clock_hz;
        return;
    }
    sent_bytes.push_back(byte);
    read_bytes.push_back(reading);
    bit = 0;
    reading = 0;
    ++byte_index;
    uint64_t byte_end = byte_start + 8 * NS_PER_SECOND / options.clock_hz;
    if (byte_index == print_bytes.size()) {
        byte_index = 0;
        ++print;
        waiting_to_start = true;
        next_time = NEVER;
        return;
    }
    bool packet_ends = false;
    for (const PacketSpan &packet : packets)
        if (packet.first == byte_index) packet_ends = true;
    byte_start = byte_end + (packet_ends ? options.packet_gap_ns : options.byte_gap_ns);
    next_time = byte_start;
}

std::vector<GameBoy::Answer> GameBoy::answers() const {
    std::vector<Answer> result;
    for (size_t base = 0; base + print_bytes.size() <= read_bytes.size();
         base += print_bytes.size())
        for (const PacketSpan &packet : packets) {
            size_t last = base + packet.first + packet.length - 1;
            result.push_back({packet.command, read_bytes[last - 1], read_bytes[last]});
        }
    return result;
}

namespace {

// The number options and their ranges.
struct NumberOption {
    const char *key;
    long long min, max;
};
const NumberOption NUMBER_OPTIONS[] = {
    {"prints", 0, 1'000'000},    {"clock", 1, 100'000'000},    {"gap", 0, 60'000'000},
    {"drop", -1, 1'000'000'000}, {"extra", -1, 1'000'000'000},
};

bool parse_gameboy(const std::string &settings, GameBoyOptions *options, std::string *error) {
    options->picture = gameboy_test_picture();
    std::stringstream list(settings);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty()) continue;
        size_t equals = item.find('=');
        std::string key = item.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
        long long number = 0;
        if (key == "picture") {
            std::string bytes, reason;
            if (!read_user_file(value, GAMEBOY_PICTURE_LIMIT, &bytes, &reason)) {
                *error = "cannot read picture file '" + value + "': " + reason;
                return false;
            }
            options->picture.assign(bytes.begin(), bytes.end());
            continue;
        }
        const NumberOption *option = nullptr;
        for (const NumberOption &candidate : NUMBER_OPTIONS)
            if (key == candidate.key) option = &candidate;
        if (option == nullptr) {
            *error = "unknown gameboy option '" + item + "'";
            return false;
        }
        if (!parse_decimal(value, option->min, option->max, &number)) {
            *error = "bad value in gameboy option '" + item + "' (a decimal number, " +
                     std::to_string(option->min) + " to " + std::to_string(option->max) + ")";
            return false;
        }
        if (key == "prints")
            options->prints = int(number);
        else if (key == "clock")
            options->clock_hz = uint32_t(number);
        else if (key == "gap")
            options->byte_gap_ns = uint64_t(number) * 1000;
        else if (key == "drop")
            options->drop_pulse = number;
        else
            options->extra_pulse = number;
    }
    return true;
}

std::unique_ptr<LinkPeer> open_gameboy(const std::string &settings, bool, std::string *error) {
    GameBoyOptions options;
    if (!parse_gameboy(settings, &options, error)) return nullptr;
    return std::make_unique<GameBoy>(std::move(options));
}

} // namespace

const PeerDriver GAMEBOY_DRIVER = {"gameboy", false, false, 2, open_gameboy};
