// SPDX-License-Identifier: GPL-3.0-or-later
// A USB printer interface board on a pseudo terminal, as its documentation
// describes one (common/printer_board.h has the protocol): once the port is
// opened it says "Printer connected", takes D and P packets and answers
// each with "Printer ready" after a simulated time, and records and refuses
// every packet that breaks the protocol. Each print it takes is decoded
// into a picture. Its timings stretch, it says other lines on demand, and
// it can be unplugged in the middle.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct StandInPrinterOptions {
    // Where the device appears: a symbolic link to the terminal, as under
    // /dev/serial/by-id/; removed at the unplug.
    std::string link_path;
    uint64_t connect_ns = 300'000'000; // from the opening (or a reset) to "Printer connected"
    bool connects = true;              // false: never says "Printer connected"
    uint64_t band_ns = 20'000'000;     // to a band's "Printer ready"
    uint64_t print_ns = 100'000'000;   // to a print's
    uint64_t late_ns = 0;              // added to the "Printer ready" of packet late_packet
    int late_packet = 0;               // (from 1; 0: of every packet)
    // Lines said in place of packet N's "Printer ready" (from 1, counting
    // the packets taken since it started).
    std::map<int, std::vector<std::string>> instead;
    // Unplugged once packet N is taken (0: never).
    int unplug_after = 0;
    // Said while it resets, halfway to "Printer connected".
    std::vector<std::string> resetting_lines;
    // The rate the port must be at: 0 for the board's own (250000); another
    // where the program's OS cannot set that one (Wine's COM ports).
    uint32_t baud = 0;
    // Stale "Printer ready" lines written with "Printer connected" and with
    // each packet's "Printer ready", as a board that answers twice.
    int stale_readies = 0;
};

struct StandInPrint {
    std::vector<uint8_t> bands;
    uint8_t margins = 0, palette = 0, intensity = 0;
    int lines = 0;
    // The picture: 160 colour indices 0-3 a line, before the palette.
    std::vector<uint8_t> colours;
};

class StandInPrinterBoard {
  public:
    explicit StandInPrinterBoard(StandInPrinterOptions options);
    ~StandInPrinterBoard();
    StandInPrinterBoard(const StandInPrinterBoard &) = delete;
    StandInPrinterBoard &operator=(const StandInPrinterBoard &) = delete;
    // The device to open: the link path.
    const std::string &path() const { return options.link_path; }

    std::vector<StandInPrint> prints() const;
    // Every breach, in words; each refused packet has one.
    std::vector<std::string> breaches() const;
    // Bands dropped because no packet followed them within 150 ms.
    int lapsed_bands() const;
    int packets_taken() const;
    // How often the port was opened (a reset by reopening counts).
    int openings() const;
    // Waits (at most timeout_ms) until it has taken this many prints.
    bool wait_prints(size_t count, int timeout_ms) const;
    bool wait_packets(int count, int timeout_ms) const;
    // Says a line now, if the port is open.
    void say(const std::string &line);
    void unplug();

  private:
    void run();
    void opened(uint64_t now);
    void take(const uint8_t *bytes, size_t count, uint64_t now);
    void packet_complete(uint64_t now);
    void breach(const std::string &what);
    void schedule(uint64_t at, const std::string &line, bool ready);
    void stale_after(uint64_t at);
    void check_settings();

    StandInPrinterOptions options;
    int master = -1;
    std::string terminal;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> unplugging{false};
    mutable std::mutex lock;
    // Under the lock:
    std::vector<StandInPrint> taken_prints;
    std::vector<std::string> breach_list;
    int lapsed = 0;
    int taken_packets = 0;
    int open_count = 0;
    struct Line {
        uint64_t at;
        std::string text;
        bool ready;
    };
    std::vector<Line> scheduled;
    // The thread's own:
    bool port_open = false;
    bool connected = false;
    uint64_t connected_at = 0;
    bool busy = false;
    bool last_was_band = false;
    uint64_t ready_at = 0;
    bool settings_checked = false;
    std::vector<uint8_t> packet;
    uint64_t last_byte_at = 0;
    std::vector<uint8_t> bands;
};
