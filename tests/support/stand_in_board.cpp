// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/stand_in_board.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "machine/host/host_clock.h"
#include "tests/support/pseudo_terminal.h"

namespace {

const char *const BANNER[] = {"// GAME BOY PRINTER EMULATOR", "// stand-in board for the tests",
                              "// waiting for the Game Boy"};

void sleep_until(uint64_t when) {
    uint64_t now = host_clock_ns();
    if (when > now) usleep(useconds_t((when - now) / 1000));
}

size_t hex_bytes(const std::string &line) {
    size_t count = 0;
    bool in_word = false;
    for (char c : line) {
        bool blank = c == ' ' || c == '\t' || c == '\r';
        if (!blank && !in_word) ++count;
        in_word = !blank;
    }
    return count;
}

} // namespace

std::vector<std::string> capture_lines(const std::string &path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

StandInBoard::StandInBoard(StandInBoardOptions new_options) : options(std::move(new_options)) {
    master = open_pseudo_terminal(&device);
    // Held open from the start: the terminal is raw before its reader opens
    // it, and what waits in it for the reader can be counted.
    watch = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    tcgetattr(watch, &settings);
    cfmakeraw(&settings);
    tcsetattr(watch, TCSANOW, &settings);
    fcntl(master, F_SETFL, O_NONBLOCK);
}

StandInBoard::~StandInBoard() {
    stopping = true;
    if (thread.joinable()) thread.join();
    unplug();
    if (watch >= 0) close(watch);
}

void StandInBoard::start() {
    thread = std::thread([this] { run(); });
}

void StandInBoard::wait() {
    if (thread.joinable()) thread.join();
}

std::vector<uint64_t> StandInBoard::line_ends() const {
    return ends;
}

void StandInBoard::unplug() {
    if (master >= 0) close(master);
    master = -1;
}

// Writes at the serial rate: ten bits a character.
void StandInBoard::write_paced(const std::string &text) {
    uint64_t per_char = 10ull * 1'000'000'000 / options.baud;
    uint64_t begin = host_clock_ns();
    size_t done = 0;
    while (done < text.size() && !stopping && master >= 0) {
        // What the line carries in a millisecond, at least 32 characters.
        size_t piece =
            std::min<size_t>(std::max<size_t>(32, options.baud / 10'000), text.size() - done);
        // A piece goes once the line would have carried its last bit.
        sleep_until(begin + (done + piece) * per_char);
        ssize_t wrote = write(master, text.data() + done, piece);
        if (wrote < 0 && errno == EAGAIN) {
            // Nobody reads yet: the terminal's buffer is full.
            pollfd ready{master, POLLOUT, 0};
            poll(&ready, 1, 10);
            continue;
        }
        if (wrote <= 0) return;
        done += size_t(wrote);
    }
}

uint64_t StandInBoard::write_line(const std::string &line) {
    write_paced(line + options.line_end);
    return host_clock_ns();
}

void StandInBoard::run() {
    sleep_until(host_clock_ns() + options.reset_ns);
    for (const char *line : BANNER) write_line(line);
    uint64_t link_free = host_clock_ns();
    for (size_t n = 0; n < options.lines.size() && !stopping; ++n) {
        if (n == options.unplug_after) break;
        const std::string &line = options.lines[n];
        if (line.rfind("//", 0) != 0 && !line.empty()) {
            // The packet went over the link before the board writes it.
            size_t bytes = hex_bytes(line);
            uint64_t on_link =
                bytes * (8ull * 1'000'000'000 / options.link_hz + options.byte_gap_ns);
            link_free = std::max(link_free, host_clock_ns()) + on_link;
            sleep_until(link_free);
        }
        ends.push_back(write_line(line));
    }
    if (!options.stay || options.unplug_after != SIZE_MAX) {
        // What was written is read before the board goes.
        for (int waited = 0; waited < 3000 && !stopping; waited += 5) {
            int queued = 0;
            if (ioctl(watch, FIONREAD, &queued) != 0 || queued == 0) break;
            usleep(5000);
        }
        usleep(20'000);
        unplug();
    }
}
