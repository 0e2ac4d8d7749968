// SPDX-License-Identifier: GPL-3.0-or-later
// A printer-emulator board on a pseudo terminal (tests/support/
// stand_in_board.h) read live through --link capture: while PIXOR receives
// in real time:
// - latency: from a line's last byte written on the board's side to its
//   packet's first byte in PIXOR's reception buffer, the link clocked at
//   1 MHz so that a byte takes 8 us (goal: p99 under 5 ms);
// - idle: PIXOR's CPU time while the board is plugged in and silent
//   (goal: under 1 % of a core, as the idle main screen).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/run.h"
#include "app/state.h"
#include "machine/core/machine.h"
#include "machine/host/host_clock.h"
#include "machine/peers/peer_drivers.h"
#include "tests/support/host_load.h"
#include "tests/support/percentile.h"
#include "tests/support/stand_in_board.h"

namespace {

constexpr int LINES = 400;
constexpr size_t PACKET_BYTES = 10; // a status packet with its answer bytes
constexpr uint64_t LINE_GAP_NS = 20'000'000;
constexpr double IDLE_SECONDS = 5;
const char STATUS_LINE[] = "88 33 0F 00 00 00 0F 00 81 00";

} // namespace

int main() {
    if (!allocate_buffers()) return 1;
    StandInBoardOptions options;
    options.stay = true;
    options.reset_ns = 0;
    StandInBoard board(options);

    PeerFailure failure;
    MachineConfig config;
    config.realtime = true;
    config.quiet_press_delay_ns = 2'000'000;
    config.peer = CAPTURE_DRIVER.open(board.path() + ",clock=1000000,gap=0", true, &failure);
    if (!config.peer) {
        std::fprintf(stderr, "%s\n", failure.line.c_str());
        return 1;
    }
    machine_boot(std::move(config));

    std::vector<uint64_t> written, arrived;
    double idle_cpu = 0;
    std::atomic<bool> done{false};
    std::thread side([&] {
        while (!wire_listening()) usleep(1000);
        usleep(100'000);
        // Idle: plugged in, nothing said.
        double cpu_before = process_cpu_seconds();
        auto start = std::chrono::steady_clock::now();
        usleep(useconds_t(IDLE_SECONDS * 1e6));
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        idle_cpu = (process_cpu_seconds() - cpu_before) / wall;
        for (int n = 0; n < LINES; ++n) {
            size_t before = __atomic_load_n(&stream_length, __ATOMIC_RELAXED);
            written.push_back(board.write_line(STATUS_LINE));
            uint64_t limit = host_clock_ns() + 1'000'000'000;
            while (__atomic_load_n(&stream_length, __ATOMIC_RELAXED) <= before &&
                   host_clock_ns() < limit) {
            }
            arrived.push_back(host_clock_ns());
            usleep(useconds_t(LINE_GAP_NS / 1000));
        }
        board.unplug();
        done = true;
    });
    run_reception();
    side.join();
    machine_shutdown();

    std::vector<double> delays;
    for (size_t n = 0; n < written.size(); ++n)
        delays.push_back(double(arrived[n] - written[n]) / 1e6 - 0.008);
    bool exact = stream_length == LINES * PACKET_BYTES;
    double p99 = percentile(delays, 0.99);
    std::printf("line's last byte -> its first bit on the port, %d lines%s: median %.2f ms, "
                "p99 %.2f ms, max %.2f ms (goal: p99 under 5 ms)\n",
                LINES, exact ? "" : " (NOT ALL ARRIVED)", percentile(delays, 0.5), p99,
                percentile(delays, 1.0));
    std::printf("idle, the board silent: %.2f %% of a core (goal: under 1 %%)\n", 100 * idle_cpu);
    release_buffers();
    return exact && p99 < 5 && idle_cpu < 0.01 ? 0 : 1;
}
