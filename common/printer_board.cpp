// SPDX-License-Identifier: GPL-3.0-or-later
// The USB printer interface board's protocol (common/printer_board.h).
#include "common/printer_board.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "common/capture.h"
#include "common/printer_packet.h"
#include "common/shown_text.h"

const char BOARD_CONNECTED[] = "Printer connected";
const char BOARD_READY[] = "Printer ready";
const char CAPTURE_BOARD_REASON[] =
    "it looks like a printer-emulator board, not a printer board: it writes the link's "
    "packets as lines of hex";
const char NOISY_BOARD_REASON[] =
    "what the board writes is not text: is it set to another rate than this end?";

namespace {

// The printer takes about 20 ms a line of paper; twice that, and the
// board's own time, bound a print.
constexpr uint64_t LINE_LIMIT_NS = 40'000'000;
constexpr uint64_t PRINT_SLACK_NS = 5'000'000'000;
// Waits are cut into slices of this much, so that a deadline is kept.
constexpr int READ_SLICE_MS = 100;
// A line longer than this is not the board's: it is cut there.
constexpr size_t LINE_LIMIT = 4096;
constexpr size_t READ_PIECE = 1024;
// What is taken in without waiting, at most: a board that floods is cut off.
constexpr int WAITING_PIECES = 16;

uint64_t host_ns() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

std::string trimmed(const std::string &text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

std::string lower(std::string text) {
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The printer's errors as boards word them: a word in the line, the status
// bit it stands for, what it means. The first that matches wins.
struct ErrorWord {
    const char *word;
    BoardSays says;
    uint8_t bits;
    const char *meaning;
};
const ErrorWord ERROR_WORDS[] = {
    {"not connected", BoardSays::no_printer, 0, "no printer answers on the board"},
    {"no printer", BoardSays::no_printer, 0, "no printer answers on the board"},
    {"jam", BoardSays::printer_error, STATUS_PAPER_JAM,
     "paper jam: the paper does not move (out of paper, or caught in the printer)"},
    {"battery", BoardSays::printer_error, STATUS_LOW_BATTERY,
     "low battery: the printer's batteries are too weak to print"},
    {"temperature", BoardSays::printer_error, STATUS_OTHER_ERROR,
     "the printer's head is too hot or too cold: let it rest"},
    {"checksum", BoardSays::printer_error, STATUS_CHECKSUM_ERROR,
     "a packet reached the printer damaged"},
    {"error", BoardSays::printer_error, STATUS_OTHER_ERROR, "the printer reports an error"},
};

// A line as a printer-emulator board writes it: one the capture reader
// passes over as a comment or frames as a packet.
bool capture_line(const std::string &line) {
    if (trimmed(line).empty()) return false;
    struct Sink : CaptureSink {
        bool framed = false, refused = false;
        void packet(int, const uint8_t *, size_t) override { framed = true; }
        void problem(int, const std::string &, bool) override { refused = true; }
    } sink;
    CaptureReader reader(&sink);
    std::string text = line + "\n";
    reader.feed(text.data(), text.size());
    reader.finish();
    return sink.framed || !sink.refused;
}

// Bytes at another rate than the board's: half of them or more are not
// printable ASCII. (A line with an escape sequence in it is still text.)
bool no_text(const std::string &line) {
    size_t odd = 0;
    for (char c : line) {
        unsigned char byte = static_cast<unsigned char>(c);
        odd += (byte < 0x20 && byte != '\t') || byte >= 0x7F;
    }
    return 2 * odd >= line.size();
}

} // namespace

std::vector<BoardPrint> board_prints(const std::vector<uint8_t> &tiles, uint8_t margins,
                                     uint8_t palette, uint8_t intensity) {
    size_t bands = (tiles.size() + BOARD_BAND_BYTES - 1) / BOARD_BAND_BYTES;
    // Paper: the first colour the palette prints white (none: colour 0).
    int paper = 0;
    while (paper < 3 && ((palette >> (2 * paper)) & 3) != 0) ++paper;
    if (((palette >> (2 * paper)) & 3) != 0) paper = 0;
    const uint8_t planes[2] = {uint8_t(paper & 1 ? 0xFF : 0), uint8_t(paper & 2 ? 0xFF : 0)};
    std::vector<BoardPrint> prints;
    for (size_t first = 0; first < bands; first += BOARD_PRINT_BANDS) {
        size_t count = std::min<size_t>(BOARD_PRINT_BANDS, bands - first);
        BoardPrint print;
        print.bands.resize(count * BOARD_BAND_BYTES);
        for (size_t i = 0; i < print.bands.size(); ++i) {
            size_t at = first * BOARD_BAND_BYTES + i;
            print.bands[i] = at < tiles.size() ? tiles[at] : planes[i % 2];
        }
        bool opens = first == 0, closes = first + count == bands;
        print.margins = uint8_t((opens ? margins & 0xF0 : 0) | (closes ? margins & 0x0F : 0));
        print.palette = palette;
        print.intensity = intensity;
        prints.push_back(std::move(print));
    }
    return prints;
}

std::vector<uint8_t> board_data_packet(const uint8_t *band) {
    std::vector<uint8_t> packet;
    packet.reserve(BOARD_DATA_PACKET_BYTES);
    packet.push_back(BOARD_DATA);
    packet.insert(packet.end(), band, band + BOARD_BAND_BYTES);
    packet.push_back(BOARD_PACKET_END);
    return packet;
}

std::vector<uint8_t> board_print_packet(const BoardPrint &print) {
    return {BOARD_PRINT, print.margins, print.palette, print.intensity, BOARD_PACKET_END};
}

BoardLine board_line(const std::string &line) {
    std::string text = trimmed(line);
    if (text == BOARD_CONNECTED) return {BoardSays::connected, 0, ""};
    if (text == BOARD_READY) return {BoardSays::ready, 0, ""};
    std::string words = lower(text);
    for (const ErrorWord &error : ERROR_WORDS)
        if (words.find(error.word) != std::string::npos)
            return {error.says, error.bits, error.meaning};
    return {BoardSays::note, 0, ""};
}

uint64_t board_print_limit_ns(const BoardPrint &print) {
    int units = (print.margins >> 4) + (print.margins & 0x0F);
    uint64_t lines = uint64_t(print.band_count() * BOARD_BAND_LINES + units * MARGIN_LINES);
    return PRINT_SLACK_NS + lines * LINE_LIMIT_NS;
}

PrinterBoard::PrinterBoard(BoardLink new_link) : link(std::move(new_link)) {
    if (!link.clock) link.clock = host_ns;
}

uint64_t PrinterBoard::now_ns() const {
    return link.clock();
}

bool PrinterBoard::stop_asked() const {
    return stopping != nullptr && (*stopping)();
}

void PrinterBoard::opened() {
    connected = false;
    connected_since_reset = false;
    capture_lines = 0;
    noise_lines = 0;
    resetting = true;
    reset_at = now_ns();
    // What the board wrote before its reset answers nothing now.
    read_waiting();
    partial.clear();
    unread.clear();
}

void PrinterBoard::reopened() {
    board_gone = false;
    opened();
}

// One read of up to timeout_ms, cut into lines: the count read, -1 once the
// board has gone.
long PrinterBoard::read_piece(int timeout_ms) {
    char piece[READ_PIECE];
    long got = link.read(piece, sizeof piece, timeout_ms);
    if (got < 0) {
        board_gone = true;
        return got;
    }
    for (long i = 0; i < got; ++i) {
        char c = piece[i];
        if (c == '\n' || c == '\r' || partial.size() == LINE_LIMIT) {
            if (!partial.empty()) unread.push_back(partial);
            partial.clear();
            if (c == '\n' || c == '\r') continue;
        }
        partial += c;
    }
    return got;
}

// Takes in what the board has written by now, without waiting.
void PrinterBoard::read_waiting() {
    for (int pieces = 0; pieces < WAITING_PIECES; ++pieces)
        if (read_piece(0) <= 0) return;
}

// The next whole line the board writes, until the deadline; false when
// none came, the board has gone or the job is to stop.
bool PrinterBoard::next_line(uint64_t deadline, std::string *line) {
    while (unread.empty()) {
        if (board_gone || stop_asked()) return false;
        uint64_t now = now_ns();
        if (now >= deadline) return false;
        int slice = int(std::min<uint64_t>((deadline - now + 999'999) / 1'000'000, READ_SLICE_MS));
        if (read_piece(slice) < 0) return false;
    }
    *line = unread.front();
    unread.pop_front();
    return true;
}

void PrinterBoard::heard_connected() {
    connected = true;
    connected_since_reset = true;
    missing = false;
    connected_at = now_ns();
    resetting = false;
}

// Why a print fails on this board, when it does not speak the protocol.
const char *PrinterBoard::foreign_reason() const {
    if (capture_board()) return CAPTURE_BOARD_REASON;
    if (noisy_board()) return NOISY_BOARD_REASON;
    return nullptr;
}

// A line that is not this protocol's (a printer-emulator board's, or no
// text) before any "Printer connected" is counted, not shown; once the
// board is known for one, no line is shown.
bool PrinterBoard::held_back(const std::string &line) {
    if (foreign_reason() != nullptr) return true;
    if (connected_since_reset) return false;
    if (capture_line(line))
        ++capture_lines;
    else if (no_text(line))
        ++noise_lines;
    else
        return false;
    return true;
}

bool PrinterBoard::listen(int timeout_ms) {
    uint64_t deadline = now_ns() + uint64_t(timeout_ms) * 1'000'000;
    std::string line;
    while (next_line(deadline, &line)) {
        BoardLine meaning = board_line(line);
        if (meaning.says == BoardSays::connected) {
            heard_connected();
        } else if (meaning.says != BoardSays::ready && !held_back(line)) {
            if (on_line) on_line(line);
            if (meaning.says == BoardSays::printer_error) errors |= meaning.error_bits;
            if (meaning.says == BoardSays::no_printer) {
                connected = false;
                missing = true;
            }
        }
        // The lines already here are taken; no more waiting for others.
        deadline = 0;
    }
    return !board_gone;
}

// Reads lines until the wanted one; false with the reason at an error line,
// at the deadline, when the board starts again or when it has gone. While
// the board connects, its error lines do not end the wait: the last one is
// the reason if it never connects. Nothing wanted (a note): the lines
// already read are taken, and the reason is empty unless one failed.
bool PrinterBoard::wait_for(BoardSays wanted, uint64_t deadline, std::string *reason) {
    std::string line, said;
    BoardLine said_meaning{BoardSays::note, 0, ""};
    auto fail = [&](const BoardLine &meaning, const std::string &why) {
        errors |= meaning.error_bits;
        connected = false;
        missing = meaning.says == BoardSays::no_printer;
        *reason = why;
        return false;
    };
    while (next_line(deadline, &line)) {
        BoardLine meaning = board_line(line);
        if (meaning.says == BoardSays::connected) {
            heard_connected();
            if (wanted == BoardSays::connected) return true;
            *reason = "the board started again in the middle of the print";
            return false;
        }
        if (meaning.says == BoardSays::ready) {
            if (wanted == BoardSays::ready) return true;
            continue;
        }
        if (held_back(line)) {
            if (foreign_reason() == nullptr) continue;
            connected = false;
            *reason = foreign_reason();
            return false;
        }
        if (on_line) on_line(line);
        if (meaning.says == BoardSays::printer_error || meaning.says == BoardSays::no_printer) {
            std::string why =
                meaning.meaning + " (the board says \"" + shown_line(trimmed(line)) + "\")";
            if (wanted != BoardSays::connected) return fail(meaning, why);
            said = why;
            said_meaning = meaning;
        }
    }
    if (!said.empty() && !board_gone) return fail(said_meaning, said);
    *reason = board_gone ? "the board has gone (unplugged?)" : "";
    return false;
}

// Takes the lines the board wrote before the next packet: none of them
// answers it. False with the reason when one of them fails the job.
bool PrinterBoard::take_earlier_lines(std::string *reason) {
    read_waiting();
    wait_for(BoardSays::note, 0, reason);
    return reason->empty();
}

bool PrinterBoard::connect(std::string *reason) {
    if (foreign_reason() != nullptr) {
        *reason = foreign_reason();
        return false;
    }
    uint64_t now = now_ns();
    if (connected && now - connected_at < BOARD_CONNECTION_NS) return true;
    if (!resetting || now - reset_at >= BOARD_CONNECTION_NS) {
        connected = false;
        std::string why;
        if (!link.reset(&why)) {
            *reason = "cannot reset the board: " + why;
            return false;
        }
        opened();
    }
    if (wait_for(BoardSays::connected, reset_at + BOARD_CONNECTION_NS, reason)) return true;
    resetting = false;
    if (reason->empty()) {
        missing = true;
        *reason = "no printer answers on the board (no \"Printer connected\" within 10 s: is "
                  "the printer switched on, and its cable in?)";
    }
    return false;
}

BoardOutcome PrinterBoard::print(const std::vector<BoardPrint> &prints,
                                 const std::function<void(int, int)> &band_done,
                                 const std::function<bool()> &stop, std::string *reason) {
    int total = 0, done = 0;
    for (const BoardPrint &print : prints) total += print.band_count();
    // Every wait of the job looks at its stop.
    struct Stopping {
        const std::function<bool()> **at;
        ~Stopping() { *at = nullptr; }
    } stopping_now{&stopping};
    stopping = &stop;
    auto failed = [&](const std::string &what, bool at_print) {
        if (stop()) return BoardOutcome::stopped;
        *reason = what + (at_print ? " (at the print after band " : " (at band ") +
                  std::to_string(at_print ? done : done + 1) + " of " + std::to_string(total) + ")";
        // Whatever state the board is in, the next job starts it again.
        connected = false;
        return BoardOutcome::failed;
    };
    // Writes a packet once the lines before it are taken, then waits for its
    // "Printer ready".
    auto send = [&](const std::vector<uint8_t> &packet, uint64_t limit, bool at_print,
                    const std::string &late) {
        std::string why;
        if (stop()) return BoardOutcome::stopped;
        if (!take_earlier_lines(&why)) return failed(why, at_print);
        if (!link.write(packet.data(), packet.size(), stop)) {
            if (stop()) return BoardOutcome::stopped;
            board_gone = true;
            return failed("the board has gone (unplugged?)", at_print);
        }
        if (!wait_for(BoardSays::ready, now_ns() + limit, &why))
            return failed(why.empty() ? late : why, at_print);
        return BoardOutcome::printed;
    };
    for (const BoardPrint &print : prints) {
        if (stop()) return BoardOutcome::stopped;
        std::string why;
        bool ready = connect(&why);
        if (!ready && stop()) return BoardOutcome::stopped;
        if (!ready) {
            *reason = why;
            return BoardOutcome::failed;
        }
        for (int band = 0; band < print.band_count(); ++band) {
            BoardOutcome sent =
                send(board_data_packet(&print.bands[size_t(band) * BOARD_BAND_BYTES]),
                     BOARD_BAND_LIMIT_NS, false, "no \"Printer ready\" from the board within 5 s");
            if (sent != BoardOutcome::printed) return sent;
            band_done(++done, total);
        }
        uint64_t limit = board_print_limit_ns(print);
        BoardOutcome sent = send(board_print_packet(print), limit, true,
                                 "no \"Printer ready\" from the board within " +
                                     std::to_string(limit / 1'000'000'000) + " s of the print");
        if (sent != BoardOutcome::printed) return sent;
        errors = 0;
    }
    return BoardOutcome::printed;
}
