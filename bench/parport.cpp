// SPDX-License-Identifier: GPL-3.0-or-later
// The real cable's stand-in for IRQ 7, against the fake port device: how
// often the watch samples the status register, and the delay from a rising
// clock edge to link_handler (median, 99th percentile, maximum), as a share
// of the 122 us of one bit. For each way of watching (polling pin 10, or
// waking on the kernel's interrupt) with port accesses free and at the cost
// of a ppdev ioctl; the delays come from camera prints clocked at 8192 Hz
// by a Game Boy that waits for no one, each checked byte for byte. The
// Game Boy runs at real-time priority as the watch does: with --load,
// busy processes on every other processor delay the program, not them.
//
//   bench_parport [--load] [PRINTS]   (default 1 print, 7.5 s, per way of watching)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "app/run.h"
#include "app/state.h"
#include "link/handlers.h"
#include "link/receive.h"
#include "machine/core/machine.h"
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"
#include "machine/parallel_port.h"
#include "machine/pc/bios.h"
#include "machine/peers/gameboy.h"
#include "machine/peers/gameboy.h"
#include "machine/peers/parport_link.h"
#include "tests/support/fake_ppdev.h"
#include "tests/support/host_load.h"

namespace {

constexpr double BIT_US = 1e6 / GAMEBOY_CLOCK_HZ;

FakePortPins *timed_pins = nullptr;
std::vector<uint64_t> delays;
std::atomic<size_t> delay_count{0};

void timed_link_handler() {
    uint64_t delay = host_clock_ns() - timed_pins->last_edge_ns.load();
    size_t index = delay_count.fetch_add(1);
    if (index < delays.size()) delays[index] = delay;
    link_handler();
}

// run_reception, with the clock of every handler call taken.
void timed_reception() {
    start_reception();
    disable_interrupts();
    dos_set_vector(LINK_VECTOR, timed_link_handler);
    enable_interrupts();
    receive_picture(0);
    remove_link_handlers();
}

struct Way {
    const char *name;
    const char *link;
    uint64_t access_ns;
};

double percentile(const std::vector<uint64_t> &sorted, double share) {
    if (sorted.empty()) return 0;
    size_t index = std::min(sorted.size() - 1, size_t(share * double(sorted.size())));
    return double(sorted[index]) / 1000.0;
}

void measure(const Way &way, int prints) {
    FakePortPins pins;
    FakePortSetup setup;
    setup.access_ns = way.access_ns;
    use_port_device([&] { return std::make_unique<FakePortDevice>(&pins, setup); });
    char *argv[] = {(char *)"pixor", (char *)"--link", (char *)way.link, nullptr};
    if (machine_start(3, argv) != 0) std::exit(1);

    // Sampling: listening on a quiet cable.
    outb(LPT1_CONTROL_PORT, 0x1C);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint64_t reads_before = pins.status_reads.load();
    uint64_t start = host_clock_ns();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double seconds = double(host_clock_ns() - start) / 1e9;
    double samples_per_second = double(pins.status_reads.load() - reads_before) / seconds;
    outb(LPT1_CONTROL_PORT, 0x0C);

    // Delays: camera prints from a Game Boy that keeps its own time.
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    options.prints = prints;
    options.start_delay_ns = 20'000'000;
    options.print_gap_ns = 20'000'000;
    PinGameBoy gameboy(&pins, options);
    delays.assign(size_t(prints) * 60'000, 0);
    delay_count = 0;
    timed_pins = &pins;
    gameboy.start();
    std::thread user([&] {
        gameboy.join();
        keyboard_event(SCAN_SPACE);
    });
    timed_reception();
    user.join();
    machine_shutdown();
    use_port_device(nullptr);

    std::vector<uint8_t> expected;
    for (int i = 0; i < prints; ++i)
        expected.insert(expected.end(), options.picture.begin(), options.picture.end());
    bool answers_right = gameboy.answers().size() == size_t(22 * prints);
    for (const GameBoy::Answer &answer : gameboy.answers())
        answers_right = answers_right && answer.first == (answer.command == 0x04 ? 0x00 : 0x81) &&
                        !answer.second;
    bool exact = std::vector<uint8_t>(outdata, outdata + picture_size) == expected &&
                 std::vector<uint8_t>(indata, indata + stream_length) == gameboy.sent() &&
                 answers_right;

    std::vector<uint64_t> sorted(
        delays.begin(), delays.begin() + ptrdiff_t(std::min(delay_count.load(), delays.size())));
    std::sort(sorted.begin(), sorted.end());
    double median = percentile(sorted, 0.5);
    double p99 = percentile(sorted, 0.99);
    double maximum = sorted.empty() ? 0 : double(sorted.back()) / 1000.0;
    ParportLinkStats stats = parport_link_stats();
    char sampling[64] = "           -         -";
    if (samples_per_second > 0)
        std::snprintf(sampling, sizeof sampling, "%12.0f %9.1f", samples_per_second,
                      samples_per_second * BIT_US / 1e6);
    std::printf("%-9s %6.1f us %s   %7.2f (%.3f) %7.2f (%.3f) %8.1f (%.2f)  %6llu %6llu %s\n",
                way.name, double(way.access_ns) / 1000.0, sampling, median, median / BIT_US, p99,
                p99 / BIT_US, maximum, maximum / BIT_US,
                static_cast<unsigned long long>(pins.edges.load() - (stats.edges - stats.merged)),
                static_cast<unsigned long long>(stats.unwatched), exact ? "exact" : "damaged");
}

} // namespace

int main(int argc, char **argv) {
    int prints = 1;
    bool loaded = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--load") == 0)
            loaded = true;
        else
            prints = std::max(1, std::atoi(argv[i]));
    }
    allocate_buffers();
    CpuLoad load(loaded ? CpuLoad::every_other_processor() : 0);
    std::printf("edge to link_handler in us (share of a 122 us bit); %d camera print(s) at "
                "8192 Hz each; %d busy processes\n",
                prints, load.processes());
    std::printf("%-9s %9s %12s %9s   %14s %14s %15s  %6s %6s %s\n", "watch", "access", "samples/s",
                "per bit", "median", "p99", "max", "lost", "held", "print");
    const Way ways[] = {{"polling", "parport", 0},
                        {"polling", "parport", 1500},
                        {"irq", "parport:,irq", 0},
                        {"irq", "parport:,irq", 1500}};
    for (const Way &way : ways) measure(way, prints);
    release_buffers();
    return 0;
}
