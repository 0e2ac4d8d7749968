// SPDX-License-Identifier: GPL-3.0-or-later
// Link sessions read back from text: what a Game Boy sent a printer, as a
// capture of hex packets (one a line, "// ..." comment lines between them,
// the printer's two answer bytes at the end of each) or as PIXOR's link
// dump "Data.out" (a byte a line). The packets are taken as a printer takes
// them, and its prints kept. The reader takes the text as it streams, in
// pieces of any size, and keeps no more than a packet and a print of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/printer_packet.h"

struct CapturePrint {
    std::vector<uint8_t> tiles; // the data since the job began, decoded
    uint8_t sheets, margins, palette, exposure;
    int line; // where its print packet starts
};

struct CaptureProblem {
    int line;
    std::string text;
};

// The most picture data a print keeps: a picture of the album.
constexpr size_t CAPTURE_JOB_LIMIT = 32000;
// The longest packet: header, 65535 bytes of data, checksum, answer.
constexpr size_t CAPTURE_PACKET_LIMIT =
    PACKET_HEADER_BYTES + 65535 + PACKET_CHECKSUM_BYTES + PACKET_ANSWER_BYTES;
// A line longer than this holds more than any packet: its hex with a blank
// after each byte, and as much again for other blanks.
constexpr size_t CAPTURE_LINE_LIMIT = 6 * CAPTURE_PACKET_LIMIT;

// The lines that tell what a reader skipped: the first ten of a session,
// then a count of the rest at its end, so that a stream of junk cannot
// flood the terminal.
constexpr int CAPTURE_PROBLEMS_SHOWN = 10;
class CaptureProblemLines {
  public:
    // Counts a problem: true while it is one of the first shown.
    bool shown() { return ++count <= CAPTURE_PROBLEMS_SHOWN; }
    // "N more problems in PATH not shown", or "" when none was left out.
    std::string rest(const std::string &path) const;

  private:
    long count = 0;
};

// What a reader finds, told as it reads.
class CaptureSink {
  public:
    virtual ~CaptureSink() = default;
    // A packet framed as the Game Boy sent it, sync bytes to checksum,
    // whether or not its checksum is right (the answer bytes left out).
    virtual void packet(int /*line*/, const uint8_t * /*bytes*/, size_t /*length*/) {}
    // A print packet ended a job.
    virtual void print(const CapturePrint & /*print*/) {}
    // Packets skipped (bad checksum, cut short, unknown), bytes outside
    // packets, lines that are neither; in the order met. Unframed: bytes
    // that never made a packet (a line cut short, not hex, too long).
    virtual void problem(int /*line*/, const std::string & /*text*/, bool /*unframed*/) {}
};

class CaptureReader {
  public:
    explicit CaptureReader(CaptureSink *sink);
    ~CaptureReader();
    CaptureReader(const CaptureReader &) = delete;
    CaptureReader &operator=(const CaptureReader &) = delete;
    // The next piece of the text, cut anywhere.
    void feed(const char *bytes, size_t count);
    // The text has ended: its last line and packets are taken.
    void finish();
    // Tells the sink of picture data that no print packet followed.
    void report_unprinted();
    // Read as "Data.out" (known from the first line that is not blank).
    bool dump() const;
    // The picture data of the job under way, not yet printed.
    const std::vector<uint8_t> &unprinted() const;
    // Lines read so far.
    int lines() const;

  private:
    struct State;
    std::unique_ptr<State> state;
};

// A whole text at once, for the tests and the fuzzer.
struct CaptureSession {
    bool dump = false;
    std::vector<CapturePrint> prints;
    std::vector<CaptureProblem> problems;
};
CaptureSession read_capture(const std::string &text);
