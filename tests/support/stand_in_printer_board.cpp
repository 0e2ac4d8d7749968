// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/stand_in_printer_board.h"

#include <algorithm>
#include <asm/termbits.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

#include "machine/host/host_clock.h"
#include "tests/support/pseudo_terminal.h"

namespace {

// The board's numbers as its documentation gives them, kept apart from the
// protocol's code (common/printer_board.h) on purpose: a slip there shows
// here as a breach.
constexpr uint32_t BAUD = 250000;
// 'D', the 640 bytes of one band, CR.
constexpr size_t DATA_BYTES = 642;
// 'P', margins, palette, intensity, CR.
constexpr size_t PRINT_BYTES = 5;
constexpr size_t BAND_BYTES = 640;
constexpr int PRINT_BANDS = 9;
constexpr uint64_t BAND_HOLD_NS = 150'000'000;
// Counted from the writing of "Printer connected", and checked only when a print's first band
// arrives.
constexpr uint64_t CONNECTION_NS = 10'000'000'000;
// A packet whose bytes pause this long is cut short (at 250000 baud a
// whole one takes 26 ms).
constexpr uint64_t PACKET_GAP_NS = 50'000'000;
// The longest run() waits for input, and so about how late a scheduled line or a stop request can
// be noticed.
constexpr int LOOK_MS = 2;

std::string hex(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", unsigned(value));
    return text;
}

} // namespace

StandInPrinterBoard::StandInPrinterBoard(StandInPrinterOptions new_options)
    : options(std::move(new_options)) {
    master = open_pseudo_terminal(&terminal);
    // The board's side is raw: what it writes arrives as written.
    termios2 settings{};
    ioctl(master, TCGETS2, &settings);
    settings.c_iflag = 0;
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    ioctl(master, TCSETS2, &settings);
    // Neither a read nor a write may block, or run() would stop looking at its flags and its
    // schedule.
    fcntl(master, F_SETFL, O_NONBLOCK);
    // Opened and closed once, the far end reads as closed until a program
    // opens it: that is how the opening is seen.
    int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) close(slave);
    if (options.link_path.empty())
        options.link_path = terminal;
    else {
        // A link left at this path would make symlink() fail.
        unlink(options.link_path.c_str());
        if (symlink(terminal.c_str(), options.link_path.c_str()) != 0)
            throw std::runtime_error("cannot link " + options.link_path);
    }
    // Started last, because run() uses the terminal and the link path at once.
    thread = std::thread([this] { run(); });
}

// The thread is joined before the master is closed, as run() polls and reads it without the lock.
// After an unplugging run() has already closed it and left -1.
StandInPrinterBoard::~StandInPrinterBoard() {
    stopping = true;
    if (thread.joinable()) thread.join();
    if (master >= 0) close(master);
    if (options.link_path != terminal) unlink(options.link_path.c_str());
}

// Returns a copy made under the lock, so the caller can go through it while the board's thread
// adds more.
std::vector<StandInPrint> StandInPrinterBoard::prints() const {
    std::lock_guard<std::mutex> guard(lock);
    return taken_prints;
}

std::vector<std::string> StandInPrinterBoard::breaches() const {
    std::lock_guard<std::mutex> guard(lock);
    return breach_list;
}

int StandInPrinterBoard::lapsed_bands() const {
    std::lock_guard<std::mutex> guard(lock);
    return lapsed;
}

int StandInPrinterBoard::packets_taken() const {
    std::lock_guard<std::mutex> guard(lock);
    return taken_packets;
}

int StandInPrinterBoard::openings() const {
    std::lock_guard<std::mutex> guard(lock);
    return open_count;
}

// Looks every 10 ms, with the lock held only inside prints(). The look after the loop catches a
// print that came during the last sleep, and serves a timeout of 0.
bool StandInPrinterBoard::wait_prints(size_t count, int timeout_ms) const {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        if (prints().size() >= count) return true;
        usleep(10'000);
    }
    return prints().size() >= count;
}

bool StandInPrinterBoard::wait_packets(int count, int timeout_ms) const {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        if (packets_taken() >= count) return true;
        usleep(10'000);
    }
    return packets_taken() >= count;
}

// Sent by run() like the board's own lines, and dropped if the port opens or closes first. Even
// the text "Printer ready" does not end the busy state here, since the line is not marked as
// ready.
void StandInPrinterBoard::say(const std::string &line) {
    schedule(host_clock_ns(), line, false);
}

// Only asks: run() closes the master on its own thread. Waits up to about two seconds for the -1
// that shows it is done.
void StandInPrinterBoard::unplug() {
    unplugging = true;
    for (int waited = 0; waited < 2000 && thread.joinable(); waited += 5) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (master < 0) break;
        }
        usleep(5000);
    }
}

void StandInPrinterBoard::schedule(uint64_t at, const std::string &line, bool ready) {
    std::lock_guard<std::mutex> guard(lock);
    scheduled.push_back({at, line, ready});
}

void StandInPrinterBoard::breach(const std::string &what) {
    std::lock_guard<std::mutex> guard(lock);
    breach_list.push_back(what);
}

void StandInPrinterBoard::opened(uint64_t now) {
    {
        // Released before the calls to schedule() below, which take the same lock.
        std::lock_guard<std::mutex> guard(lock);
        ++open_count;
        scheduled.clear();
    }
    // The opening resets the board: what it held is gone.
    connected = false;
    busy = false;
    last_was_band = false;
    settings_checked = false;
    packet.clear();
    bands.clear();
    for (const std::string &line : options.resetting_lines)
        schedule(now + options.connect_ns / 2, line, false);
    // Without this line the board stays unconnected, and well-formed packets are breaches unless a
    // test says "Printer connected" itself.
    if (options.connects) {
        schedule(now + options.connect_ns, "Printer connected", false);
        stale_after(now + options.connect_ns);
    }
}

// These are not marked as ready, so they leave the board busy or idle as it was. Scheduled after
// the line they accompany and for the same time, they follow it.
void StandInPrinterBoard::stale_after(uint64_t at) {
    for (int i = 0; i < options.stale_readies; ++i) schedule(at, "Printer ready", false);
}

// Runs once for each opening, at the first byte of a packet and not at the opening itself: a
// program can set the port only after it has opened it.
void StandInPrinterBoard::check_settings() {
    if (settings_checked) return;
    settings_checked = true;
    termios2 settings{};
    // A pseudo terminal's settings are its far end's, read from either side.
    if (ioctl(master, TCGETS2, &settings) != 0) return;
    bool eight_n_one = (settings.c_cflag & CSIZE) == CS8 && !(settings.c_cflag & PARENB) &&
                       !(settings.c_cflag & CSTOPB) && !(settings.c_cflag & CRTSCTS);
    bool raw = !(settings.c_lflag & ICANON) && !(settings.c_oflag & OPOST) &&
               !(settings.c_iflag & (ICRNL | IXON | INLCR | IGNCR));
    uint32_t baud = options.baud != 0 ? options.baud : BAUD;
    // termios2 holds the speed as a plain number, so 250000 can be compared directly.
    if (settings.c_ospeed != baud || !eight_n_one || !raw)
        breach("the port is at " + std::to_string(settings.c_ospeed) + " baud, not raw " +
               std::to_string(baud) + " 8N1");
}

// A packet may span several reads. All bytes of one read share one time, so a pause shows only
// between reads, and only when the next byte comes: 100 bytes of a D packet, 60 ms of silence and
// a 'P' give the breach "100 of 642 bytes", and the 'P' starts a new packet.
void StandInPrinterBoard::take(const uint8_t *bytes, size_t count, uint64_t now) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = bytes[i];
        if (!packet.empty() && now - last_byte_at > PACKET_GAP_NS) {
            breach("a packet cut short: " + std::to_string(packet.size()) + " of " +
                   std::to_string(packet[0] == 'D' ? DATA_BYTES : PRINT_BYTES) + " bytes");
            packet.clear();
        }
        last_byte_at = now;
        if (packet.empty()) {
            if (byte != 'D' && byte != 'P') {
                breach("byte " + hex(byte) + " outside a packet");
                continue;
            }
            check_settings();
        }
        packet.push_back(byte);
        // Only the first byte tells the kind; a 'D' or 'P' further in is plain data.
        size_t whole = packet[0] == 'D' ? DATA_BYTES : PRINT_BYTES;
        if (packet.size() == whole) packet_complete(now);
    }
}

// Judges one whole packet. A refused one is recorded as a breach, gets no answer and is not
// counted, so the packet numbers in the options refer to accepted packets.
void StandInPrinterBoard::packet_complete(uint64_t now) {
    std::vector<uint8_t> whole;
    // Empties the packet before any of the returns below, so the next byte starts afresh.
    whole.swap(packet);
    bool data = whole[0] == 'D';
    const char *name = data ? "a D packet" : "a P packet";
    if (whole.back() != 0x0D) return breach(std::string(name) + " not ending in CR");
    if (!connected) return breach(std::string(name) + " before \"Printer connected\"");
    if (busy) return breach(std::string(name) + " before the last \"Printer ready\"");
    // ready_at belongs to that last band: the board was busy from taking it until its answer was
    // written, and a packet in between is refused above.
    if (last_was_band && now - ready_at > BAND_HOLD_NS) {
        // The bands held have lapsed; a print now would print none of them.
        {
            std::lock_guard<std::mutex> guard(lock);
            lapsed += int(bands.size() / BAND_BYTES);
        }
        // A D packet goes on from here as the first band of a new print.
        bands.clear();
        if (!data)
            return breach("a P packet " + std::to_string((now - ready_at) / 1'000'000) +
                          " ms after its last band's \"Printer ready\"");
    }
    last_was_band = false;
    if (data && bands.size() == PRINT_BANDS * BAND_BYTES)
        return breach("a tenth band before a print");
    // Later bands of the same print may come after this limit.
    if (data && bands.empty() && now - connected_at > CONNECTION_NS)
        return breach("a print begun " + std::to_string((now - connected_at) / 1'000'000) +
                      " ms after \"Printer connected\"");
    if (!data && bands.empty()) return breach("a print with no bands");
    int number;
    {
        std::lock_guard<std::mutex> guard(lock);
        number = ++taken_packets;
    }
    uint64_t answer_at = now + (data ? options.band_ns : options.print_ns);
    // Packets are numbered from 1; a late_packet of 0 delays every answer.
    if (options.late_packet == 0 || options.late_packet == number) answer_at += options.late_ns;
    if (data) {
        // Leaves out the leading 'D' and the closing CR.
        bands.insert(bands.end(), whole.begin() + 1, whole.end() - 1);
        last_was_band = true;
    } else {
        StandInPrint print;
        // The swap also leaves no bands held for the next print.
        print.bands.swap(bands);
        print.margins = whole[1];
        print.palette = whole[2];
        print.intensity = whole[3];
        // A band is two rows of 20 tiles, 16 lines; nine bands make 144 lines.
        print.lines = int(print.bands.size() / BAND_BYTES) * 16;
        print.colours.resize(size_t(print.lines) * 160);
        for (int y = 0; y < print.lines; ++y)
            for (int x = 0; x < 160; ++x) {
                // Each tile line is two bytes, low bits first. For x = 10, y = 9 the offset is 320
                // + 16 + 2 = 338 and the bit is 5, so the colour comes from bytes 338 and 339.
                size_t at = size_t((y / 8) * 320 + (x / 8) * 16 + (y % 8) * 2);
                int bit = 7 - x % 8;
                print.colours[size_t(y) * 160 + size_t(x)] = uint8_t(
                    ((print.bands[at] >> bit) & 1) | ((print.bands[at + 1] >> bit) & 1) << 1);
            }
        std::lock_guard<std::mutex> guard(lock);
        taken_prints.push_back(std::move(print));
    }
    busy = true;
    auto instead = options.instead.find(number);
    // The board stays busy after such lines, so further packets are breaches until the port is
    // opened again.
    if (instead != options.instead.end()) {
        // An error: the printer stops, and no "Printer ready" comes.
        for (const std::string &line : instead->second) schedule(answer_at, line, false);
    } else {
        schedule(answer_at, "Printer ready", true);
        stale_after(answer_at);
    }
    // run() acts on this at its next turn, so an answer not yet due by then is never written.
    if (number == options.unplug_after) unplugging = true;
}

// The protocol state (packet, bands, busy, connected) is touched by this thread alone and needs no
// lock; the lock covers the schedule and the results that other threads read.
void StandInPrinterBoard::run() {
    while (!stopping) {
        if (unplugging) {
            // Held because unplug() watches master from another thread.
            std::lock_guard<std::mutex> guard(lock);
            close(master);
            master = -1;
            if (options.link_path != terminal) unlink(options.link_path.c_str());
            return;
        }
        pollfd ready{master, POLLIN, 0};
        poll(&ready, 1, LOOK_MS);
        uint64_t now = host_clock_ns();
        // The master reports a hang-up while no program has the terminal open.
        bool open_now = !(ready.revents & POLLHUP);
        if (open_now && !port_open) opened(now);
        if (!open_now && port_open) {
            // Closed: DTR fell; the board waits for the next opening.
            std::lock_guard<std::mutex> guard(lock);
            scheduled.clear();
        }
        port_open = open_now;
        if (!port_open) {
            // A closed far end reads as hung up at once: no busy loop.
            usleep(LOOK_MS * 1000);
            continue;
        }
        if (ready.revents & POLLIN) {
            uint8_t bytes[4096];
            ssize_t got = read(master, bytes, sizeof bytes);
            if (got > 0) take(bytes, size_t(got), now);
        }
        std::vector<Line> due;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Stable, so that lines due at the same time go out in the order they were scheduled.
            std::stable_sort(scheduled.begin(), scheduled.end(),
                             [](const Line &a, const Line &b) { return a.at < b.at; });
            while (!scheduled.empty() && scheduled.front().at <= now) {
                // Copied out so that the write below happens without the lock.
                due.push_back(scheduled.front());
                scheduled.erase(scheduled.begin());
            }
        }
        // The lines due at once go in one write: a stale line arrives with
        // the one it follows.
        std::string text;
        for (const Line &line : due) text += line.text + "\r\n";
        if (text.empty() || write(master, text.data(), text.size()) < 0) continue;
        // The state changes only after a successful write, and the time limits run from then, not
        // from the scheduled time.
        for (const Line &line : due) {
            // Matched by its text, so a line from say() connects the board too.
            if (line.text == "Printer connected") {
                connected = true;
                connected_at = host_clock_ns();
            }
            if (line.ready) {
                busy = false;
                ready_at = host_clock_ns();
            }
        }
    }
}
