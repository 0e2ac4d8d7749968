// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop's polling of the mouse driver, in real time: what it costs
// the host while nothing happens, and how late it sees a press or a move.
// Counters: cpu_percent (of one core, the whole process, from getrusage),
// latency_mean_us and latency_max_us (from the mouse's report to the first
// read that shows it). With DISPLAY set the machine also has its window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "machine/core/machine.h"
#include "machine/mouse_driver.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/peers/gameboy.h"
#include "machine/video.h"
#include "tests/support/host_load.h"

namespace {

using Clock = std::chrono::steady_clock;

const uint16_t ARROW[32] = {0x1FFF, 0x07FF, 0x01FF, 0x007F, 0x001F, 0x0007, 0x0003, 0x0007,
                            0x007F, 0x007F, 0x0C3F, 0x1C3F, 0xBE1F, 0xFE1F, 0xFF0F, 0xFF9F,
                            0x0000, 0x6000, 0x7800, 0x7E00, 0x7F80, 0x7FE0, 0x7FF8, 0x7E00,
                            0x7B00, 0x7300, 0x6180, 0x4180, 0x00C0, 0x00C0, 0x0060, 0x0000};

void boot() {
    MachineConfig config;
    config.realtime = true;
    config.press_space_when_quiet = false; // the benchmark is the user
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    config.peer = std::make_unique<GameBoy>(options);
    const char *display = std::getenv("DISPLAY");
    config.window = display != nullptr && *display != '\0';
    bool config_window_open = config.window;
    std::string error;
    if (!machine_boot(std::move(config), &error)) std::abort();
    bios_set_video_mode(VIDEO_MODE_13H);
    mouse_driver_set_graphics_cursor(0, 0, ARROW);
    mouse_driver_show_pointer();
    // The window's first frames (shader set-up and all) are not idling.
    if (config_window_open) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// One pass of the main loop's polling: position twice, shape, buttons.
uint16_t poll_pass(int16_t *x, int16_t *y) {
    uint16_t buttons;
    mouse_driver_get_position(&buttons, x, y);
    mouse_driver_get_position(&buttons, x, y);
    mouse_driver_set_graphics_cursor(0, 0, ARROW);
    mouse_driver_get_position(&buttons, x, y);
    if ((buttons & 1) == 0) mouse_driver_get_position(&buttons, x, y);
    return buttons;
}

struct Injection {
    std::atomic<int64_t> at_ns{0}; // host time of the last report, 0 when seen
};

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// kind 0: nothing happens; 1: a click every 100 ms (held 30 ms); 2: the
// pointer moves every millisecond, as a fast mouse reports.
void run(benchmark::State &state, int kind) {
    boot();
    const auto length = std::chrono::seconds(3);
    for (auto _ : state) {
        Injection injection;
        std::atomic<bool> stop{false};
        std::thread user([&] {
            int step = 0;
            while (!stop.load()) {
                if (kind == 1) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(70));
                    injection.at_ns = now_ns();
                    mouse_host_buttons(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    mouse_host_buttons(0);
                } else if (kind == 2) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ++step;
                    injection.at_ns = now_ns();
                    mouse_host_move(100 + step % 400, 50 + step % 100);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        });
        double cpu_start = process_cpu_seconds();
        auto start = Clock::now();
        std::vector<double> latencies;
        uint16_t last_buttons = 0;
        int16_t last_x = -1, last_y = -1;
        while (Clock::now() - start < length) {
            int16_t x, y;
            uint16_t buttons = poll_pass(&x, &y);
            bool news = (kind == 1 && (buttons & 1) && !(last_buttons & 1)) ||
                        (kind == 2 && (x != last_x || y != last_y));
            int64_t at = injection.at_ns.load();
            if (news && at != 0) {
                latencies.push_back(double(now_ns() - at) / 1000.0);
                injection.at_ns = 0;
            }
            last_buttons = buttons;
            last_x = x;
            last_y = y;
        }
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        double cpu = process_cpu_seconds() - cpu_start;
        stop = true;
        user.join();
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        if (!latencies.empty()) {
            double sum = 0;
            for (double latency : latencies) sum += latency;
            state.counters["latency_mean_us"] = sum / double(latencies.size());
            state.counters["latency_max_us"] =
                *std::max_element(latencies.begin(), latencies.end());
            state.counters["events"] = double(latencies.size());
        }
    }
    machine_shutdown();
}

void BM_PollingWhileIdle(benchmark::State &state) {
    run(state, 0);
}
void BM_PollingWithClicks(benchmark::State &state) {
    run(state, 1);
}
void BM_PollingWhileMoving(benchmark::State &state) {
    run(state, 2);
}

BENCHMARK(BM_PollingWhileIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PollingWithClicks)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PollingWhileMoving)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
