// SPDX-License-Identifier: GPL-3.0-or-later
// One 144-line print in real time at the link speeds of slider 0: the time
// it takes against the time its port writes imply at 1 us each.
#include <benchmark/benchmark.h>
#include <chrono>

#include "app/state.h"
#include "link/print.h"
#include "machine/core/machine.h"
#include "machine/instruments/port_log.h"
#include "machine/peers/printer.h"

static void print_144_lines(benchmark::State &state) {
    allocate_buffers();
    for (int i = 0; i < OUTDATA_SIZE; ++i) outdata[i] = uint8_t(i * 7);
    MachineConfig config;
    config.realtime = true;
    machine_boot(std::move(config));
    bit_delay = uint16_t(state.range(0));
    uint64_t writes = 0;
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        uint64_t before = port_writes();
        auto start = std::chrono::steady_clock::now();
        print_picture(0, 0, 160, 144, 0, 0, 32);
        elapsed += std::chrono::steady_clock::now() - start;
        writes += port_writes() - before;
    }
    bool printed = printer_sheets().size() == size_t(state.iterations());
    machine_shutdown();
    release_buffers();
    if (!printed) state.SkipWithError("the printer did not print every job");
    double per_print = double(writes) / double(state.iterations());
    state.counters["writes"] = per_print;
    // The time the writes imply, in the benchmark's unit (ms).
    state.counters["implied_ms"] = per_print / 1000.0;
    state.counters["bits_per_s"] = 1e6 / (2.0 * double(bit_delay));
    // Time taken over time implied: at least 1.
    state.counters["ratio"] =
        std::chrono::duration<double, std::micro>(elapsed).count() / double(writes);
}

BENCHMARK(print_144_lines)
    ->Arg(1)
    ->Arg(10)
    ->Arg(30)
    ->Arg(50)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
