// SPDX-License-Identifier: GPL-3.0-or-later
// What a reception costs the host: camera prints from the simulated Game
// Boy at its 8192 Hz, received in real time as the program receives them
// (live view on), with the CPU time of the whole process (every thread:
// the program's, the device thread, the window's) over the wall time of
// the reception, and the program's thread alone. Goal: under 10 % of one
// core. Each print is checked byte for byte with every answer.
//
//   bench_reception_cpu [--window] [PRINTS]   (default 1 print, 7.5 s)
//
// --window runs in a window as pixor does without --headless (it needs a
// display: xvfb-run bench_reception_cpu --window).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/run.h"
#include "app/state.h"
#include "machine/core/machine.h"
#include "machine/instruments/script.h"
#include "machine/peers/gameboy.h"
#include "machine/video.h"
#include "tests/support/gameboy_machine.h"
#include "tests/support/host_load.h"

int main(int argc, char **argv) {
    bool window = false;
    int prints = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0)
            window = true;
        else
            prints = std::max(1, std::atoi(argv[i]));
    }
    if (!allocate_buffers()) return 1;
    live_view = 1;
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    options.prints = prints;
    options.start_delay_ns = 10'000'000;
    options.print_gap_ns = 10'000'000;
    GameBoy *raw = nullptr;
    MachineConfig config = gameboy_config(options, &raw, true);
    config.window = window;
    // The user ends the reception once the Game Boy has printed.
    std::string error;
    config.scripted = parse_script("wait prints\nkey tap space\n", "user", &config.steps, &error);
    if (!config.scripted || !machine_boot(std::move(config), &error)) {
        std::fprintf(stderr, "bench_reception_cpu: %s\n", error.c_str());
        return 1;
    }
    bios_set_video_mode(VIDEO_MODE_13H);
    auto wall_start = std::chrono::steady_clock::now();
    double process_start = process_cpu_seconds();
    double program_start = thread_cpu_seconds();
    run_reception();
    double program = thread_cpu_seconds() - program_start;
    double process = process_cpu_seconds() - process_start;
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    uint64_t freezes = machine_freezes();
    machine_shutdown();

    std::vector<uint8_t> expected;
    for (int i = 0; i < prints; ++i)
        expected.insert(expected.end(), options.picture.begin(), options.picture.end());
    bool exact = std::vector<uint8_t>(outdata, outdata + picture_size) == expected &&
                 std::vector<uint8_t>(indata, indata + stream_length) == raw->sent();
    for (const GameBoy::Answer &answer : raw->answers())
        exact = exact && answer.first == (answer.command == 0x04 ? 0x00 : 0x81) && !answer.second;
    exact = exact && raw->answers().size() == size_t(22 * prints);
    std::printf("%d camera print(s) at 8192 Hz, %s: %.2f s; whole process %.1f%% of one core "
                "(program's thread %.1f%%, the others %.1f%%); devices waited %llu times; "
                "prints %s\n",
                prints, window ? "in a window" : "headless", wall, 100 * process / wall,
                100 * program / wall, 100 * (process - program) / wall,
                static_cast<unsigned long long>(freezes), exact ? "exact" : "WRONG");
    release_buffers();
    return exact ? 0 : 1;
}
