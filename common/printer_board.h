// SPDX-License-Identifier: GPL-3.0-or-later
// A USB printer interface board: a microcontroller wired to a Game Boy
// Printer's link port that takes a picture over its serial port in bands
// and keeps the printer's timing itself. Its protocol:
// - Opening the port (or DTR falling, then rising) resets it; it connects
//   to the printer, initialises it and writes "Printer connected". That
//   holds for at least BOARD_CONNECTION_NS.
// - Data: 'D', one band of BOARD_BAND_BYTES in the printer's tile format
//   (160 x 16 pixels, 40 tiles of 16 bytes), CR. The next packet waits
//   for the line "Printer ready". A band holds BOARD_BAND_HOLD_NS unless
//   another packet follows at once; at most BOARD_PRINT_BANDS of them
//   before a print.
// - Print: 'P', margins, palette, intensity (the bytes of the printer's
//   own print packet), CR; "Printer ready" once the paper has stopped.
// - BOARD_BAUD, 8N1. Other lines are its notes and the printer's errors.
// Both PIXOR's peer and pixor-album print through this; the serial device
// behind it is theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

constexpr uint32_t BOARD_BAUD = 250000;
constexpr size_t BOARD_BAND_BYTES = 640;
constexpr int BOARD_BAND_LINES = 16;
constexpr size_t BOARD_DATA_PACKET_BYTES = BOARD_BAND_BYTES + 2;
constexpr size_t BOARD_PRINT_PACKET_BYTES = 5;
constexpr int BOARD_PRINT_BANDS = 9;
constexpr uint8_t BOARD_DATA = 'D';
constexpr uint8_t BOARD_PRINT = 'P';
constexpr uint8_t BOARD_PACKET_END = 0x0D;
constexpr uint64_t BOARD_CONNECTION_NS = 10'000'000'000;
constexpr uint64_t BOARD_BAND_HOLD_NS = 150'000'000;
extern const char BOARD_CONNECTED[]; // "Printer connected"
extern const char BOARD_READY[];     // "Printer ready"
// Why a print fails on a board that does not speak this protocol: a
// printer-emulator board (PrinterBoard::capture_board), a board whose
// bytes are no text (noisy_board).
extern const char CAPTURE_BOARD_REASON[];
extern const char NOISY_BOARD_REASON[];

// One print of the board: up to BOARD_PRINT_BANDS bands, then the print
// packet's bytes.
struct BoardPrint {
    std::vector<uint8_t> bands; // whole bands
    uint8_t margins = 0;        // high nibble before, low nibble after
    uint8_t palette = 0xE4;
    uint8_t intensity = 0x40;
    int band_count() const { return int(bands.size() / BOARD_BAND_BYTES); }
};

// A job's tiles as the board's prints: BOARD_PRINT_BANDS bands each, the
// last band filled up with paper (the colour the palette prints white), the
// top margin on the first print and the bottom margin on the last, no feed
// between (the picture goes on), the palette and intensity on every one.
// None for no tiles.
std::vector<BoardPrint> board_prints(const std::vector<uint8_t> &tiles, uint8_t margins,
                                     uint8_t palette, uint8_t intensity);
// The packets as they go on the wire.
std::vector<uint8_t> board_data_packet(const uint8_t *band);
std::vector<uint8_t> board_print_packet(const BoardPrint &print);

// What a line the board wrote says.
enum class BoardSays { connected, ready, printer_error, no_printer, note };
struct BoardLine {
    BoardSays says;
    uint8_t error_bits;  // of a printer error
    std::string meaning; // of an error, for the user
};
// The line without its line end.
BoardLine board_line(const std::string &line);

// The board's serial port, as the protocol uses it.
struct BoardLink {
    // Writes every byte; false when the board has gone, or when stop() held
    // while the write waited.
    std::function<bool(const uint8_t *bytes, size_t size, const std::function<bool()> &stop)> write;
    // Waits up to timeout_ms for bytes and reads what there is: the count,
    // 0 for none, -1 when the board has gone.
    std::function<long(char *buffer, size_t size, int timeout_ms)> read;
    // Resets the board (DTR low, then high); false with the reason when
    // the board cannot be had.
    std::function<bool(std::string *reason)> reset;
    // Nanoseconds of a monotonic clock; unset: the host's.
    std::function<uint64_t()> clock;
};

// The link over a port that has write, read and reset as above.
template <class Port> BoardLink board_link(Port &port) {
    BoardLink link;
    link.write = [&port](const uint8_t *bytes, size_t size, const std::function<bool()> &stop) {
        return port.write(bytes, size, stop);
    };
    link.read = [&port](char *buffer, size_t size, int timeout_ms) {
        return port.read(buffer, size, timeout_ms);
    };
    link.reset = [&port](std::string *reason) { return port.reset(reason); };
    return link;
}

enum class BoardOutcome { printed, stopped, failed };

// A session with the board, from the port's opening on. Not thread-safe:
// one thread talks to the board.
class PrinterBoard {
  public:
    explicit PrinterBoard(BoardLink link);
    // Each line the board writes other than "Printer connected" and
    // "Printer ready", as written; none from a board taken for another
    // kind (capture_board(), noisy_board()).
    std::function<void(const std::string &line)> on_line;
    // The port has just been opened: the board is resetting. What it wrote
    // before is dropped.
    void opened();
    // Reads what the board writes for up to timeout_ms. False once the
    // board has gone.
    bool listen(int timeout_ms);
    // Prints a job: before each of its prints, a board whose "Printer
    // connected" is older than BOARD_CONNECTION_NS is reset and waited for
    // (BOARD_CONNECTION_NS at most, whatever else it says meanwhile); each
    // band waits for its "Printer ready", the print for the last, and a
    // line read before a packet is written never answers it. band_done(n,
    // total) after each band; stop() is asked before each packet and in
    // every wait (the board is left between packets, usable: what it holds
    // lapses by itself).
    BoardOutcome print(const std::vector<BoardPrint> &prints,
                       const std::function<void(int done, int total)> &band_done,
                       const std::function<bool()> &stop, std::string *reason);
    // The printer's error bits from the board's last error line, until a
    // print completes.
    uint8_t error_bits() const { return errors; }
    bool gone() const { return board_gone; }
    // The board's "Printer connected" holds (it may be older than its 10 s).
    bool printer_connected() const { return connected; }
    // The board has said "Printer connected" since the port was opened or
    // the board reset, whoever read it.
    bool said_connected() const { return connected_since_reset; }
    // No printer answered on the board when it was last waited for, or the
    // board said so; until its next "Printer connected".
    bool printer_missing() const { return missing; }
    // What the board writes is not this protocol, known after
    // FOREIGN_LINES lines of one kind before any "Printer connected": a
    // printer-emulator board's (a capture of the link: comment lines and
    // packets in hex), or no text (control bytes: a board at another rate).
    // A print then fails at once.
    bool capture_board() const { return capture_lines >= FOREIGN_LINES; }
    bool noisy_board() const { return noise_lines >= FOREIGN_LINES; }
    static constexpr int FOREIGN_LINES = 3;
    // Why a print fails on it (one of the reasons above); null while the
    // board may be a printer board.
    const char *foreign_reason() const;
    // Once the port is open again after it had gone.
    void reopened();

  private:
    uint64_t now_ns() const;
    bool stop_asked() const;
    bool connect(std::string *reason);
    void heard_connected();
    void read_waiting();
    bool held_back(const std::string &line);
    bool wait_for(BoardSays wanted, uint64_t deadline, std::string *reason);
    bool take_earlier_lines(std::string *reason);
    bool next_line(uint64_t deadline, std::string *line);
    long read_piece(int timeout_ms);
    BoardLink link;
    std::string partial;
    std::deque<std::string> unread;
    bool connected = false;
    bool connected_since_reset = false;
    uint64_t connected_at = 0;
    bool resetting = false;
    uint64_t reset_at = 0;
    bool board_gone = false;
    bool missing = false;
    uint8_t errors = 0;
    int capture_lines = 0, noise_lines = 0;
    // While a job prints: its stop, which ends every wait.
    const std::function<bool()> *stopping = nullptr;
};

// How long the board may take over a band's "Printer ready", and over a
// print's: a bound on the printer's time, with room to spare.
constexpr uint64_t BOARD_BAND_LIMIT_NS = 5'000'000'000;
uint64_t board_print_limit_ns(const BoardPrint &print);
