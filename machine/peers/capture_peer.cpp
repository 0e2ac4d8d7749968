// SPDX-License-Identifier: GPL-3.0-or-later
// A Game Boy whose bytes come from a capture (--link capture:PATH): a file
// of hex packets or a "Data.out", or a printer-emulator board's serial
// device read live. Each packet the capture holds is clocked into the
// port as the Game Boy sent it, its two answer bytes as the 00 00 the Game
// Boy sends there, most significant bit first at the link clock. The
// answers PIXOR gives go only where the port's writes always go: the board
// has answered the Game Boy already.
//
// A file plays once the port listens: in virtual time in lockstep with
// the program, in real time at the link clock; the Game Boy has finished
// at its end. A device is read on a host thread of its own, always in real
// time: packets that come while the port does not listen wait, up to a
// bound, and play once it does. When the device goes away the Game Boy
// counts as finished; when the same board comes back under its name it is
// read again (a pseudo terminal never is).
#include "machine/peers/capture_peer.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "common/capture.h"
#include "common/capture_input.h"
#include "common/counted.h"
#include "common/serial_device.h"
#include "machine/host/decimal.h"
#include "machine/host/messages.h"
#include "machine/pc/hands.h"
#include "machine/pc/machine_time.h"
#include "machine/peers/gameboy.h"
#include "machine/peers/peer_drivers.h"

namespace {

// Packets kept while the port does not listen: a long session.
constexpr size_t WAITING_LIMIT = 1 << 20;
// How often a device that went away is looked for.
constexpr int LOOK_AGAIN_MS = 250;
constexpr size_t READ_PIECE = 16 * 1024;
constexpr int FIFO_SLICE_MS = 20;

const NumberOption NUMBER_OPTIONS[] = {
    {"clock", 1, 100'000'000}, {"gap", 0, 60'000'000}, {"baud", 50, 4'000'000}};

struct CaptureSettings {
    std::string path;
    uint32_t clock_hz = GAMEBOY_CLOCK_HZ;
    uint64_t byte_gap_ns = GAMEBOY_BYTE_GAP_NS;
    uint32_t baud = SERIAL_DEFAULT_BAUD;
    SerialIdentity board; // of a device, once opened
};

// In virtual time, how long the machine waits for a silent FIFO.
uint64_t silence_limit_ms = 10'000;

// On stderr and, while the window is open, in its title.
void say(const std::string &line) {
    message_line("capture: %s", line.c_str());
}

// What the reader finds: packets into the queue, skipped lines named.
class CaptureQueue : public CaptureSink {
  public:
    std::string path;
    mutable std::mutex lock;
    std::deque<std::vector<uint8_t>> packets; // under the lock
    size_t bytes = 0;                         // in packets
    bool bounded = false;                     // a device: the oldest go beyond the bound
    uint64_t dropped = 0;
    CaptureProblemLines skipped;

    void packet(int, const uint8_t *bytes_framed, size_t length) override {
        std::vector<uint8_t> sent(bytes_framed, bytes_framed + length);
        sent.push_back(0x00);
        sent.push_back(0x00);
        std::lock_guard<std::mutex> guard(lock);
        bytes += sent.size();
        packets.push_back(std::move(sent));
        while (bounded && bytes > WAITING_LIMIT && packets.size() > 1) {
            bytes -= packets.front().size();
            packets.pop_front();
            if (dropped++ == 0)
                say("more than 1 MiB of packets came while PIXOR was not listening: the oldest "
                    "are dropped");
        }
    }

    void problem(int line, const std::string &text, bool unframed) override {
        if (!unframed) return; // a packet PIXOR gets as it is
        if (skipped.shown()) say(path + ":" + std::to_string(line) + ": " + text);
    }

    bool take(std::vector<uint8_t> *next) {
        std::lock_guard<std::mutex> guard(lock);
        if (packets.empty()) return false;
        *next = std::move(packets.front());
        packets.pop_front();
        bytes -= next->size();
        return true;
    }

    bool empty() const {
        std::lock_guard<std::mutex> guard(lock);
        return packets.empty();
    }

    void say_counts() {
        std::string rest = skipped.rest(path);
        if (!rest.empty()) say(rest);
        if (dropped > 0) say(counted(dropped, "packet") + " dropped in all");
    }
};

class CapturePeer : public LinkPeer {
  public:
    CapturePeer(const CaptureSettings &settings, int fd, std::unique_ptr<CaptureInput> input,
                bool realtime)
        : settings(settings), fd(fd), device(input == nullptr), input(std::move(input)),
          realtime(realtime) {
        queue.path = settings.path;
        queue.bounded = device;
    }
    ~CapturePeer() override { stop(); }

    uint64_t next_action_time(uint64_t now) override {
        // The device is read once the machine runs, so that its wake-ups
        // reach a running machine; the terminal keeps what comes before.
        if (device && !reader_started && wake.native() != -1) {
            reader_started = true;
            reader_thread = std::thread([this] { read_device(); });
        }
        if (sending) return next_time;
        if (!wire_listening()) return NEVER;
        if (!device) fill();
        if (queue.empty()) return NEVER;
        return std::max(now, next_time);
    }

    void act(uint64_t now) override {
        if (!sending) {
            if (!queue.take(&packet)) return;
            sending = true;
            byte_index = 0;
            bit = 0;
            byte_start = std::max(now, next_time);
        }
        uint8_t byte = packet[byte_index];
        wire_clock_pulse((byte >> (7 - bit)) & 1);
        uint64_t period = NS_PER_SECOND / settings.clock_hz;
        if (++bit < 8) {
            next_time = byte_start + uint64_t(bit) * period;
            return;
        }
        bit = 0;
        uint64_t byte_end = byte_start + 8 * period;
        if (++byte_index == packet.size()) {
            sending = false;
            next_time = byte_end + GAMEBOY_PACKET_GAP_NS;
            return;
        }
        byte_start = byte_end + settings.byte_gap_ns;
        next_time = byte_start;
    }

    // A device that went away has finished, until it comes back.
    bool finished() const override {
        if (sending) return false;
        bool ended = device ? gone.load() : at_end;
        return ended && queue.empty();
    }

    bool keeps_own_time() const override { return !device; }

    void stop() override {
        if (stopping.exchange(true)) return;
        if (reader_thread.joinable()) {
            wake.ring();
            reader_thread.join();
        }
        if (device) serial_close(fd);
        fd = -1;
        if (input) input->close();
        queue.say_counts();
    }

  private:
    CaptureSettings settings;
    int fd; // a device's
    bool device;
    std::unique_ptr<CaptureInput> input; // a file's
    CaptureQueue queue;
    std::atomic<bool> stopping{false};

    // Of a file, on the machine's thread.
    std::unique_ptr<CaptureReader> file_reader;
    bool at_end = false;
    bool realtime;
    uint64_t silent_ms = 0;

    // Of a device, on the reader thread.
    std::thread reader_thread;
    bool reader_started = false;
    SerialWake wake;
    std::atomic<bool> gone{false};

    // The packet being clocked.
    bool sending = false;
    std::vector<uint8_t> packet;
    size_t byte_index = 0;
    int bit = 0;
    uint64_t byte_start = 0;
    uint64_t next_time = 0;

    // Reads the file until a packet waits or it ends.
    void fill() {
        if (at_end) return;
        if (!file_reader) file_reader = std::make_unique<CaptureReader>(&queue);
        char piece[READ_PIECE];
        while (queue.empty() && !at_end) {
            std::string error;
            long got = input->read(piece, sizeof piece, &error);
            if (got == CAPTURE_INPUT_NOTHING_YET) {
                // A FIFO with nothing yet: in real time it is looked at
                // again later; in virtual time the machine waits for it,
                // as for an exec peer, but not for ever.
                if (realtime || !fifo_waited()) break;
                continue;
            }
            if (got < 0) say("cannot read " + settings.path + ": " + error);
            if (got <= 0) {
                file_reader->finish();
                at_end = true;
                break;
            }
            file_reader->feed(piece, size_t(got));
        }
    }

    // Waits a slice for the FIFO; false once it has been silent too long
    // (then it has ended) or the machine is shutting down.
    bool fifo_waited() {
        uint64_t limit = silence_limit_ms;
        if (close_requested()) return false;
        if (silent_ms >= limit) {
            say(settings.path + " said nothing for " + std::to_string(limit) +
                " ms: taken as finished");
            file_reader->finish();
            at_end = true;
            return false;
        }
        if (input->wait(FIFO_SLICE_MS)) {
            silent_ms = 0;
        } else {
            silent_ms += FIFO_SLICE_MS;
        }
        return true;
    }

    void read_device() {
        auto reader = std::make_unique<CaptureReader>(&queue);
        std::vector<char> piece(READ_PIECE);
        std::string refused; // the last line said of a device not taken
        while (!stopping.load()) {
            if (fd < 0) {
                wake.wait(LOOK_AGAIN_MS);
                if (stopping.load() || settings.board.pseudo_terminal ||
                    !serial_device_there(settings.path))
                    continue;
                std::string error;
                int again = serial_open(settings.path, settings.baud, &error, &settings.board);
                // A modem manager may hold it for a few seconds, another
                // board may be there for a while: looked at again, each
                // reason said once.
                if (again < 0) {
                    if (error != refused) say(error);
                    refused = error;
                    continue;
                }
                refused.clear();
                fd = again;
                reader = std::make_unique<CaptureReader>(&queue);
                gone = false;
                say(settings.path + " is back: reading it again");
                continue;
            }
            long got = serial_read(fd, piece.data(), piece.size(), -1, &wake);
            if (got == SERIAL_GONE) {
                serial_close(fd);
                fd = -1;
                reader->finish();
                gone = true;
                machine_peer_ready();
                if (settings.board.pseudo_terminal)
                    say(settings.path +
                        " went away: what came is kept; a pseudo terminal is not opened again by "
                        "its name (its number goes to whoever opens the next one)");
                else
                    say(settings.path +
                        " went away (unplugged?): what came is kept; waiting for it to come back");
                continue;
            }
            if (got > 0) {
                reader->feed(piece.data(), size_t(got));
                if (!queue.empty()) machine_peer_ready();
            }
        }
    }
};

bool parse_settings(const std::string &text, CaptureSettings *settings, std::string *error) {
    std::stringstream list(text);
    std::string item;
    bool first = true;
    while (std::getline(list, item, ',')) {
        if (first) {
            settings->path = item;
            first = false;
            continue;
        }
        long long number = 0;
        const NumberOption *option =
            parse_number_option(NUMBER_OPTIONS, "capture", item, &number, error);
        if (option == nullptr) return false;
        std::string key = option->key;
        if (key == "clock")
            settings->clock_hz = uint32_t(number);
        else if (key == "gap")
            settings->byte_gap_ns = uint64_t(number) * 1000;
        else
            settings->baud = uint32_t(number);
    }
    if (settings->path.empty()) {
        *error = "--link capture: needs a file or a device (capture:PATH)";
        return false;
    }
    return true;
}

bool capture_realtime(const std::string &settings) {
    CaptureSettings parsed;
    std::string error;
    return parse_settings(settings, &parsed, &error) && serial_device_path(parsed.path);
}

std::unique_ptr<LinkPeer> open_capture(const std::string &text, bool realtime,
                                       PeerFailure *failure) {
    CaptureSettings settings;
    if (!parse_settings(text, &settings, &failure->line)) return nullptr;
    std::string *error = &failure->line;
    if (serial_device_path(settings.path)) {
        int fd = serial_open(settings.path, settings.baud, error, &settings.board);
        if (fd < 0) {
            failure->status = 1;
            return nullptr;
        }
        return std::make_unique<CapturePeer>(settings, fd, nullptr, realtime);
    }
    // A FIFO's writer may pause: the machine never waits in a read for it.
    auto input = std::make_unique<CaptureInput>();
    std::string reason;
    if (!input->open(settings.path, true, &reason)) {
        *error = "cannot read " + settings.path + ": " + reason;
        failure->status = 1;
        return nullptr;
    }
    return std::make_unique<CapturePeer>(settings, -1, std::move(input), realtime);
}

} // namespace

void capture_peer_silence_limit(uint64_t ms) {
    silence_limit_ms = ms;
}

const PeerDriver CAPTURE_DRIVER = {"capture", true, false, open_capture, capture_realtime};
