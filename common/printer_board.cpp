// SPDX-License-Identifier: GPL-3.0-or-later
// The USB printer interface board's protocol (common/printer_board.h).
#include "common/printer_board.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "common/printer_packet.h"

const char BOARD_CONNECTED[] = "Printer connected";
const char BOARD_READY[] = "Printer ready";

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

void PrinterBoard::opened() {
    connected = false;
    resetting = true;
    reset_at = now_ns();
    partial.clear();
    unread.clear();
}

void PrinterBoard::reopened() {
    board_gone = false;
    opened();
}

// The next whole line the board writes, until the deadline; false when
// none came (or the board has gone).
bool PrinterBoard::next_line(uint64_t deadline, std::string *line) {
    while (unread.empty()) {
        if (board_gone || (stopping != nullptr && (*stopping)())) return false;
        uint64_t now = now_ns();
        if (now >= deadline) return false;
        int slice = int(std::min<uint64_t>((deadline - now + 999'999) / 1'000'000, READ_SLICE_MS));
        char piece[READ_PIECE];
        long got = link.read(piece, sizeof piece, slice);
        if (got < 0) {
            board_gone = true;
            return false;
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
    }
    *line = unread.front();
    unread.pop_front();
    return true;
}

void PrinterBoard::heard_connected() {
    connected = true;
    missing = false;
    connected_at = now_ns();
    resetting = false;
}

bool PrinterBoard::listen(int timeout_ms) {
    uint64_t deadline = now_ns() + uint64_t(timeout_ms) * 1'000'000;
    std::string line;
    while (next_line(deadline, &line)) {
        BoardLine meaning = board_line(line);
        if (meaning.says == BoardSays::connected) {
            heard_connected();
        } else if (meaning.says != BoardSays::ready && on_line) {
            on_line(line);
        }
        if (meaning.says == BoardSays::printer_error) errors |= meaning.error_bits;
        if (meaning.says == BoardSays::no_printer) {
            connected = false;
            missing = true;
        }
        // The lines already here are taken; no more waiting for others.
        deadline = 0;
    }
    return !board_gone;
}

// Reads lines until the wanted one; false with the reason at an error line,
// at the deadline, when the board starts again or when it has gone.
bool PrinterBoard::wait_for(BoardSays wanted, uint64_t deadline, std::string *reason) {
    std::string line;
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
        if (on_line) on_line(line);
        if (meaning.says == BoardSays::printer_error || meaning.says == BoardSays::no_printer) {
            errors |= meaning.error_bits;
            connected = false;
            missing = meaning.says == BoardSays::no_printer;
            *reason = meaning.meaning + " (the board says \"" + trimmed(line) + "\")";
            return false;
        }
    }
    *reason = board_gone ? "the board has gone (unplugged?)" : "";
    return false;
}

bool PrinterBoard::connect(std::string *reason) {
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
    auto failed = [&](const std::string &what, bool at_print) {
        *reason = what + (at_print ? " (at the print after band " : " (at band ") +
                  std::to_string(at_print ? done : done + 1) + " of " + std::to_string(total) + ")";
        // Whatever state the board is in, the next job starts it again.
        connected = false;
        return BoardOutcome::failed;
    };
    for (const BoardPrint &print : prints) {
        if (stop()) return BoardOutcome::stopped;
        std::string why;
        stopping = &stop;
        bool ready = connect(&why);
        stopping = nullptr;
        if (!ready && stop()) return BoardOutcome::stopped;
        if (!ready) {
            *reason = why;
            return BoardOutcome::failed;
        }
        for (int band = 0; band < print.band_count(); ++band) {
            if (stop()) return BoardOutcome::stopped;
            std::vector<uint8_t> packet =
                board_data_packet(&print.bands[size_t(band) * BOARD_BAND_BYTES]);
            if (!link.write(packet.data(), packet.size())) {
                board_gone = true;
                return failed("the board has gone (unplugged?)", false);
            }
            if (!wait_for(BoardSays::ready, now_ns() + BOARD_BAND_LIMIT_NS, &why))
                return failed(why.empty() ? "no \"Printer ready\" from the board within 5 s" : why,
                              false);
            band_done(++done, total);
        }
        if (stop()) return BoardOutcome::stopped;
        std::vector<uint8_t> packet = board_print_packet(print);
        if (!link.write(packet.data(), packet.size())) {
            board_gone = true;
            return failed("the board has gone (unplugged?)", true);
        }
        uint64_t limit = board_print_limit_ns(print);
        if (!wait_for(BoardSays::ready, now_ns() + limit, &why))
            return failed(why.empty()
                              ? "no \"Printer ready\" from the board within " +
                                    std::to_string(limit / 1'000'000'000) + " s of the print"
                              : why,
                          true);
        errors = 0;
    }
    return BoardOutcome::printed;
}
