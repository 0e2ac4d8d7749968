// SPDX-License-Identifier: GPL-3.0-or-later
// The fastest link the reception keeps up with: in real time, 100 camera
// prints (20 receptions of 5) at rising clocks, each checked byte for byte
// with every answer. A clock passes when every print is exact and the link
// kept its pace: the simulated Game Boy waits for a program that the host
// has held up (the machine's time stands still meanwhile), so a clock also
// fails when the devices had to wait for the program more than a tenth of
// the time, or the wire fell below nine tenths of its nominal rate. Prints
// the highest clock that passed as a ratio to the Game Boy's 8192 Hz, with
// the fixed answers and then answering as a printer (--answers printer),
// where every packet is answered 0x81 and a status without an error bit.
//
//   bench_link_clock [--load] [fixed|printer] [MULTIPLE...]
//
// runs one answer mode, or only the clocks given; --load keeps every other
// processor busy meanwhile.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/run.h"
#include "app/state.h"
#include "machine/core/machine.h"
#include "machine/pc/cable.h"
#include "machine/peers/gameboy.h"
#include "tests/support/gameboy_machine.h"
#include "tests/support/host_load.h"

namespace {

constexpr int RECEPTIONS = 20;
constexpr int PRINTS_PER_RECEPTION = 5; // 29920 bytes: within indata

constexpr double KEPT_PACE = 0.9;

bool printer_answers = false;

struct Outcome {
    bool exact = true;
    double nominal_pulses_per_second = 0; // bits and byte gaps as scheduled
    double pulses_per_second = 0;         // over machine time
    double running_share = 0;             // machine time over wall time: 1 when never frozen
    uint64_t freezes = 0;
};

bool answer_right(const GameBoy::Answer &answer) {
    if (printer_answers) return answer.first == 0x81 && (answer.second & 0xF1) == 0;
    return answer.first == (answer.command == 0x04 ? 0x00 : 0x81) && answer.second == 0x00;
}

bool answers_right(const GameBoy &gameboy) {
    auto answers = gameboy.answers();
    if (answers.size() != size_t(22 * PRINTS_PER_RECEPTION)) return false;
    for (const auto &answer : answers)
        if (!answer_right(answer)) return false;
    return true;
}

// What went wrong, for whoever runs the benchmark.
void describe_failure(int reception, const GameBoy &gameboy) {
    std::fprintf(stderr, "reception %d: picture %d bytes, %u of %zu bytes received\n", reception,
                 int(picture_size), unsigned(stream_length), gameboy.sent().size());
    size_t common = std::min<size_t>(stream_length, gameboy.sent().size());
    auto differs = std::mismatch(indata, indata + common, gameboy.sent().begin());
    if (differs.first != indata + common)
        std::fprintf(stderr, "  first wrong byte at %zu\n", size_t(differs.first - indata));
    auto answers = gameboy.answers();
    for (size_t i = 0; i < answers.size(); ++i)
        if (!answer_right(answers[i])) {
            std::fprintf(stderr, "  packet %zu (command %d) answered %02x %02x\n", i,
                         answers[i].command, answers[i].first, answers[i].second);
            break;
        }
}

Outcome run_at(uint32_t clock_hz) {
    Outcome outcome;
    const std::vector<uint8_t> picture = gameboy_test_picture();
    double busy_seconds = 0;
    double wall_seconds = 0;
    uint64_t pulses = 0;
    for (int reception = 0; reception < RECEPTIONS && outcome.exact; ++reception) {
        GameBoyOptions options;
        options.picture = picture;
        options.prints = PRINTS_PER_RECEPTION;
        options.clock_hz = clock_hz;
        // The camera's pause between bytes, scaled with the clock.
        options.byte_gap_ns = GAMEBOY_BYTE_GAP_NS * GAMEBOY_CLOCK_HZ / clock_hz;
        options.packet_gap_ns = GAMEBOY_PACKET_GAP_NS * GAMEBOY_CLOCK_HZ / clock_hz;
        options.start_delay_ns = 1'000'000;
        options.print_gap_ns = 1'000'000;
        GameBoy *raw = nullptr;
        MachineConfig config = gameboy_config(options, &raw, true);
        config.quiet_press_delay_ns = 2'000'000;
        machine_boot(std::move(config));
        uint64_t start = machine_time();
        auto wall_start = std::chrono::steady_clock::now();
        run_reception();
        uint64_t end = machine_time();
        wall_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        outcome.freezes += machine_freezes();
        machine_shutdown();
        busy_seconds += double(end - start) / 1e9;
        pulses += raw->sent().size() * 8;
        bool exact = picture_size == PRINTS_PER_RECEPTION * int(picture.size()) &&
                     stream_length == raw->sent().size() &&
                     std::equal(indata, indata + stream_length, raw->sent().begin());
        for (int print = 0; exact && print < PRINTS_PER_RECEPTION; ++print)
            exact = std::equal(picture.begin(), picture.end(), outdata + print * picture.size());
        outcome.exact = exact && answers_right(*raw);
        if (!outcome.exact) describe_failure(reception, *raw);
    }
    outcome.pulses_per_second = double(pulses) / busy_seconds;
    outcome.running_share = busy_seconds / wall_seconds;
    double byte_seconds = 8.0 / clock_hz + GAMEBOY_BYTE_GAP_NS * 1e-9 * GAMEBOY_CLOCK_HZ / clock_hz;
    outcome.nominal_pulses_per_second = 8 / byte_seconds;
    return outcome;
}

bool passed(const Outcome &outcome) {
    return outcome.exact && outcome.running_share >= KEPT_PACE &&
           outcome.pulses_per_second >= KEPT_PACE * outcome.nominal_pulses_per_second;
}

void report(uint32_t clock_hz, const Outcome &outcome) {
    std::printf("%9u Hz (%4ux): %s, prints %s; wire %.0f of %.0f pulses/s; devices waited "
                "%llu times, machine time %.1f%% of wall time\n",
                clock_hz, clock_hz / GAMEBOY_CLOCK_HZ, passed(outcome) ? "passed" : "FAILED",
                outcome.exact ? "exact" : "WRONG", outcome.pulses_per_second,
                outcome.nominal_pulses_per_second, static_cast<unsigned long long>(outcome.freezes),
                100 * outcome.running_share);
    std::fflush(stdout);
}

// The highest clock that passes, in the answer mode set.
uint32_t highest_clock() {
    answer_mode = printer_answers ? ANSWERS_PRINTER : ANSWERS_FIXED;
    std::printf("answers %s:\n", printer_answers ? "printer" : "fixed");
    uint32_t best = 0;
    // From 64x up while it passes; below 64x only if 64x fails.
    for (uint32_t multiple = 64; multiple <= 4096; multiple *= 2) {
        Outcome outcome = run_at(GAMEBOY_CLOCK_HZ * multiple);
        report(GAMEBOY_CLOCK_HZ * multiple, outcome);
        if (!passed(outcome)) break;
        best = GAMEBOY_CLOCK_HZ * multiple;
    }
    for (uint32_t multiple = 32; best == 0 && multiple >= 1; multiple /= 2) {
        Outcome outcome = run_at(GAMEBOY_CLOCK_HZ * multiple);
        report(GAMEBOY_CLOCK_HZ * multiple, outcome);
        if (passed(outcome)) best = GAMEBOY_CLOCK_HZ * multiple;
    }
    std::printf("highest clock passed with 100 prints, answers %s: %u Hz = %ux the Game Boy's "
                "%u Hz (goal 64x)\n",
                printer_answers ? "printer" : "fixed", best, best / GAMEBOY_CLOCK_HZ,
                GAMEBOY_CLOCK_HZ);
    return best;
}

} // namespace

int main(int argc, char **argv) {
    if (!allocate_buffers()) return 1;
    live_view = 1;
    bool loaded = false;
    bool both = true;
    std::vector<uint32_t> multiples;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--load") == 0) {
            loaded = true;
        } else if (std::strcmp(argv[i], "fixed") == 0 || std::strcmp(argv[i], "printer") == 0) {
            printer_answers = std::strcmp(argv[i], "printer") == 0;
            both = false;
        } else {
            multiples.push_back(uint32_t(std::atoi(argv[i])));
        }
    }
    CpuLoad load(loaded ? CpuLoad::every_other_processor() : 0);
    if (loaded) std::printf("%d busy processes meanwhile\n", load.processes());
    if (!multiples.empty()) {
        // Only the clocks given, as multiples of 8192 Hz.
        answer_mode = printer_answers ? ANSWERS_PRINTER : ANSWERS_FIXED;
        for (uint32_t multiple : multiples) {
            uint32_t clock_hz = GAMEBOY_CLOCK_HZ * multiple;
            report(clock_hz, run_at(clock_hz));
        }
        release_buffers();
        return 0;
    }
    bool goal_met = highest_clock() >= GAMEBOY_CLOCK_HZ * 64;
    if (both) {
        printer_answers = true;
        goal_met = highest_clock() >= GAMEBOY_CLOCK_HZ * 64 && goal_met;
    }
    release_buffers();
    return goal_met ? 0 : 1;
}
