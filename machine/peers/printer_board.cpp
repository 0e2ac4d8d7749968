// SPDX-License-Identifier: GPL-3.0-or-later
// A real Game Boy Printer behind a USB printer interface board, on the
// printing pins (--link printer-board:DEVICE[,baud=N]).
//
// The simulated printer (machine/peers/printer.h) decodes what the program
// sends on pins 4 and 5, as on every link; this is its paper. At each print
// packet it takes the job's tiles (decoded, when a packet was compressed)
// and the print packet's bytes, and a thread of its own sends the job to
// the board from memory (common/printer_board.h), so that the program's
// pace on the pins never keeps the board waiting: a job given while the
// board still prints waits its turn. It answers the program as the real
// printer: busy (0x06) while its jobs print, done (0x04) after the board's
// "Printer ready" until the next initialise, the error bits the board's
// error lines name, and no answer at all while no printer answers on the
// board.
//
// It works in real time, also headless: the board keeps its own time, and
// the machine's never waits for it. Every other line the board writes goes
// to the user, prefixed with the device. At the end of a run it waits for
// the jobs given, unless the run ends by a signal: then it stops between
// two packets, which leaves the board usable.
#include "machine/peers/peer_drivers.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/printer_board.h"
#include "common/printer_packet.h"
#include "common/serial_device.h"
#include "common/serial_port.h"
#include "common/shown_text.h"
#include "machine/host/decimal.h"
#include "machine/host/host_clock.h"
#include "machine/host/messages.h"
#include "machine/peers/printer.h"

namespace {

// A printer that prints is busy with its memory full; one that has printed
// says full until the next initialise.
constexpr uint8_t STATUS_BUSY = STATUS_PRINTING | STATUS_FULL;
constexpr uint8_t STATUS_DONE = STATUS_FULL;
// While idle the board is listened to in slices of this much: a job waits
// at most this long to start.
constexpr int LISTEN_MS = 100;
constexpr long long BAUD_MAX = 4'000'000;
// How often the end of a run looks for an ending signal while it waits.
constexpr int SETTLE_LOOK_MS = 20;

struct Job {
    std::vector<uint8_t> tiles;
    uint8_t margins, palette, intensity;
};

class PrinterBoardPeer : public LinkPeer, public PrinterPaper {
  public:
    PrinterBoardPeer(const std::string &path, uint32_t baud)
        : port(path, baud), board(board_link(port)) {
        board.on_line = [this](const std::string &line) { say(shown_line(line)); };
    }
    ~PrinterBoardPeer() override { stop(); }

    bool open(std::string *error) {
        if (!port.open(error)) return false;
        board.opened();
        opened_at = host_clock_ns();
        printer_attach_paper(this);
        worker = std::thread([this] { work(); });
        return true;
    }

    uint64_t next_action_time(uint64_t) override { return NEVER; }
    void act(uint64_t) override {}
    // No Game Boy on this link: nothing is ever received.
    bool finished() const override { return true; }

    void settle(const std::function<bool()> &give_up) override {
        std::unique_lock<std::mutex> guard(lock);
        size_t left = queue.size() + (printing ? 1 : 0);
        if (left != 0 && !give_up())
            say("waiting for the board to print " + std::to_string(left) +
                (left == 1 ? " job" : " jobs"));
        while (worker.joinable() && (printing || !queue.empty())) {
            if (give_up()) abandoned = true;
            wake.wait_for(guard, std::chrono::milliseconds(SETTLE_LOOK_MS));
        }
    }

    void stop() override {
        if (!worker.joinable()) return;
        printer_attach_paper(nullptr);
        // What settle left is not waited for: a print stops between two packets.
        abandoned = true;
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
    }

    void print(const PrinterSheet &sheet) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            queue.push_back({sheet.tiles, sheet.margins, sheet.palette, sheet.exposure});
            done = false;
        }
        wake.notify_all();
    }

    void initialised() override {
        std::lock_guard<std::mutex> guard(lock);
        done = false;
    }

    void broken() override {
        std::lock_guard<std::mutex> guard(lock);
        if (!queue.empty()) say("break: the jobs not yet sent to the board are dropped");
        queue.clear();
    }

    bool answer(uint8_t own, uint8_t *status) override {
        std::lock_guard<std::mutex> guard(lock);
        if (!present) return false;
        *status = uint8_t(own | errors);
        if (printing || !queue.empty())
            *status |= STATUS_BUSY;
        else if (done)
            *status |= STATUS_DONE;
        return true;
    }

  private:
    void say(const std::string &line) { message_line("%s: %s", port.path().c_str(), line.c_str()); }

    // What to do with a board that does not speak the protocol.
    std::string foreign_hint() const {
        if (board.capture_board()) return " (--link capture:" + port.path() + " reads it)";
        if (board.noisy_board())
            return " (this end is at " + std::to_string(port.baud()) +
                   " baud: printer-board:" + port.path() + ",baud=N sets another)";
        return "";
    }

    // Listens to the board between jobs; says once when no printer
    // answers after the opening, or what kind of board answers instead.
    void listen() {
        if (!port.is_open()) {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait_for(guard, std::chrono::milliseconds(LISTEN_MS));
            return;
        }
        board.listen(LISTEN_MS);
        std::lock_guard<std::mutex> guard(lock);
        if (board.gone()) {
            say("the board has gone (unplugged?): the next print opens it again");
            present = false;
        } else if (board.printer_missing() || board.foreign_reason() != nullptr) {
            present = false;
        } else if (board.printer_connected()) {
            present = true;
        }
        if (!told_silence && !board.gone() && !board.said_connected() &&
            host_clock_ns() - opened_at >= BOARD_CONNECTION_NS) {
            told_silence = true;
            const char *foreign = board.foreign_reason();
            say(foreign != nullptr
                    ? foreign + foreign_hint()
                    : "no printer answers on the board (no \"Printer connected\" within 10 s of "
                      "opening it: is the printer switched on, and its cable in?)");
            present = false;
        }
    }

    void run(const Job &job) {
        std::string reason;
        if (!port.is_open()) {
            if (!port.open(&reason)) {
                say("the print is not printed: " + reason);
                return;
            }
            board.reopened();
            opened_at = host_clock_ns();
            told_silence = false;
            say("opened again");
        }
        std::vector<BoardPrint> prints =
            board_prints(job.tiles, job.margins, job.palette, job.intensity);
        if (prints.empty()) {
            say("the print has no picture data: nothing sent to the board");
            return;
        }
        // The screen stays as the program drew it: the progress is a note
        // in the window's title.
        auto band_done = [](int done, int total) {
            message_note("printing: band " + std::to_string(done) + " of " + std::to_string(total));
        };
        BoardOutcome outcome = board.print(
            prints, band_done, [this] { return abandoned.load(); }, &reason);
        std::lock_guard<std::mutex> guard(lock);
        errors = board.error_bits();
        if (outcome == BoardOutcome::printed) {
            present = true;
            done = queue.empty();
            int bands = 0;
            for (const BoardPrint &print : prints) bands += print.band_count();
            say("printed (" + std::to_string(bands) + (bands == 1 ? " band)" : " bands)"));
        } else if (outcome == BoardOutcome::failed) {
            present =
                !board.gone() && !board.printer_missing() && board.foreign_reason() == nullptr;
            // This line tells what the board did: not said again when idle.
            told_silence = true;
            say("the print stopped: " + reason + foreign_hint());
        } else {
            say("the run ended by a signal: the print stopped between two packets");
        }
    }

    void work() {
        for (;;) {
            Job job;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (abandoned && !queue.empty()) {
                    say("the run ended by a signal: " + std::to_string(queue.size()) +
                        (queue.size() == 1 ? " job" : " jobs") + " not sent to the board");
                    queue.clear();
                }
                if (queue.empty() && stopping) return;
                printing = !queue.empty();
                if (printing) {
                    job = std::move(queue.front());
                    queue.pop_front();
                }
            }
            if (!printing) {
                listen();
                continue;
            }
            run(job);
            {
                std::lock_guard<std::mutex> guard(lock);
                printing = false;
            }
            wake.notify_all();
        }
    }

    SerialPort port;
    PrinterBoard board;
    uint64_t opened_at = 0;
    // The board's silence since the opening has been said.
    bool told_silence = false;
    std::thread worker;
    std::atomic<bool> abandoned{false};
    // Under the lock: what the program has given, and what the board did.
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool printing = false;
    bool stopping = false;
    bool present = true;
    bool done = false;
    uint8_t errors = 0;
};

std::unique_ptr<LinkPeer> open_printer_board(const std::string &settings, bool,
                                             PeerFailure *failure) {
    std::string *error = &failure->line;
    size_t comma = settings.find(',');
    std::string path = settings.substr(0, comma);
    long long baud = BOARD_BAUD;
    if (comma != std::string::npos) {
        std::string option = settings.substr(comma + 1);
        if (option.rfind("baud=", 0) != 0 || !parse_decimal(option.substr(5), 1, BAUD_MAX, &baud)) {
            *error = "printer-board: '" + option + "': the only option is baud=N (a rate in baud)";
            return nullptr;
        }
    }
    if (path.empty()) {
        *error = std::string("printer-board: which device? printer-board:DEVICE (") +
                 SERIAL_DEVICES_HINT + ")";
        return nullptr;
    }
    auto peer = std::make_unique<PrinterBoardPeer>(path, uint32_t(baud));
    if (!peer->open(error)) {
        failure->status = 1;
        return nullptr;
    }
    return peer;
}

} // namespace

const PeerDriver PRINTER_BOARD_DRIVER = {"printer-board", true, false, open_printer_board};
