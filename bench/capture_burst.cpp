// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album capture live from a FIFO, a burst of prints of blank paper
// (margins 0xFF, 480 lines each) at --scale 16, the heaviest pictures a
// print can make:
// - whole: from the burst's first byte to the end of the capture at the
//   FIFO's end, every picture written; over the prints, the work a print
//   costs (goal: the same for each print, however many came before);
// - signal: SIGINT half a second into the burst, to the capture's end by
//   it (goal: under a second).
// Each the longest of three runs; the capture runs in a child process.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "album/tool.h"
#include "app/state.h"
#include "machine/peers/gameboy.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int RUNS = 3;

// A print of no picture as the Game Boy sends it, a packet a line.
std::string blank_print() {
    GameBoyOptions options;
    options.margins = 0xFF;
    std::vector<PacketSpan> packets;
    std::vector<uint8_t> bytes = gameboy_print_bytes(options, &packets);
    std::string text;
    for (const PacketSpan &packet : packets) {
        for (size_t i = 0; i < packet.length; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", unsigned(bytes[packet.first + i]));
            text += hex;
        }
        text += "\n";
    }
    return text;
}

std::string burst(int prints) {
    std::string text, one = blank_print();
    for (int n = 0; n < prints; ++n) text += one;
    return text;
}

// Seconds from the burst written to the capture's end: at the FIFO's end,
// or from a SIGINT sent `signal_after` into it.
double capture_seconds(const std::string &text, double signal_after) {
    if (system("rm -f stream *.png") != 0 || mkfifo("stream", 0600) != 0) return -1;
    std::fflush(stdout); // the child's exit writes only its own lines
    pid_t child = fork();
    if (child == 0) {
        tool_quiet = true;
        Arguments arguments;
        arguments.words = {"stream"};
        arguments.options = {{"scale", "16"}, {"out", "."}};
        _exit(command_capture(arguments));
    }
    FILE *stream = std::fopen("stream", "w");
    if (stream == nullptr) return -1;
    Clock::time_point start = Clock::now();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    if (signal_after > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(signal_after));
        start = Clock::now();
        kill(child, SIGINT);
    }
    std::fclose(stream);
    int status = 0;
    waitpid(child, &status, 0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    bool expected = signal_after > 0 ? WIFSIGNALED(status) && WTERMSIG(status) == SIGINT
                                     : WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return expected ? seconds : -1;
}

} // namespace

int main() {
    char directory[] = "/tmp/pixor-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0 || !allocate_buffers()) return 1;
    std::printf("prints  whole_s  per_print_ms  signal_s\n");
    for (int prints : {15, 30, 60}) {
        std::string text = burst(prints);
        double whole = 0, signal = 0;
        for (int run = 0; run < RUNS; ++run) {
            double a = capture_seconds(text, 0), b = capture_seconds(text, 0.5);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "the capture did not end as expected\n");
                return 1;
            }
            whole = std::max(whole, a);
            signal = std::max(signal, b);
        }
        std::printf("%6d  %7.2f  %12.1f  %8.2f\n", prints, whole, 1000 * whole / prints, signal);
    }
    std::string remove = std::string("rm -rf ") + directory;
    return system(remove.c_str()) == 0 ? 0 : 1;
}
