// SPDX-License-Identifier: GPL-3.0-or-later
// A printer-emulator board on a pseudo terminal, as its users describe one:
// after the reset that opening the port causes, a banner of comment lines,
// then every packet of a session as a line of hex once the packet has ended
// on the Game Boy's link, at 115200 baud. It can stop in the middle, as a
// board pulled out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct StandInBoardOptions {
    // The lines it writes after the banner: a capture's lines as they are.
    std::vector<std::string> lines;
    uint64_t reset_ns = 200'000'000; // silent after start(), as after a reset
    uint32_t link_hz = 8192;         // the Game Boy's clock: a packet line waits for its bytes
    uint64_t byte_gap_ns = 230'000;
    uint32_t baud = 115200;
    // Unplugged after this many of `lines`; SIZE_MAX: only at the end.
    size_t unplug_after = SIZE_MAX;
    // Left plugged in after the last line, until destroyed.
    bool stay = false;
    std::string line_end = "\r\n";
};

class StandInBoard {
  public:
    explicit StandInBoard(StandInBoardOptions options);
    ~StandInBoard();
    StandInBoard(const StandInBoard &) = delete;
    StandInBoard &operator=(const StandInBoard &) = delete;
    // The terminal's device, as a board's /dev/ttyACM0.
    const std::string &path() const { return device; }
    // Starts the session on a thread of its own.
    void start();
    // Waits until it has written its last line (and unplugged, unless it stays).
    void wait();
    // The host time (host_clock_ns) at which each line's last byte was written.
    std::vector<uint64_t> line_ends() const;
    // Writes one line now (for a board that stays); returns its last byte's time.
    uint64_t write_line(const std::string &line);
    void unplug();

  private:
    void run();
    void write_paced(const std::string &text);
    StandInBoardOptions options;
    int master = -1;
    int watch = -1; // the terminal's side, never read
    std::string device;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::vector<uint64_t> ends;
};

// The lines of a capture file as they are.
std::vector<std::string> capture_lines(const std::string &path);
