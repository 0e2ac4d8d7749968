// Link sessions read back from text: what a Game Boy sent a printer, as a
// capture of hex packets (one a line, "// ..." comment lines between them,
// the printer's two answer bytes at the end of each) or as PIXOR's link
// dump "Data.out" (a byte a line). The packets are taken as a printer takes
// them, and its prints kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CapturePrint {
    std::vector<uint8_t> tiles; // the data since the job began, decoded
    uint8_t sheets, margins, palette, exposure;
    int line; // where its print packet starts
};

struct CaptureProblem {
    int line;
    std::string text;
};

struct CaptureSession {
    bool dump = false; // read as "Data.out"
    std::vector<CapturePrint> prints;
    // Packets skipped (bad checksum, cut short, unknown) and bytes outside
    // packets, in the order met.
    std::vector<CaptureProblem> problems;
};

// The most picture data a print keeps: a picture of the album.
constexpr size_t CAPTURE_JOB_LIMIT = 32000;

CaptureSession read_capture(const std::string &text);

// The same a line at a time, as lines come from a device. Of a capture of
// hex packets, a print is in session() once its print packet's line is
// read; a link dump is read at finish().
class CaptureReader {
  public:
    CaptureReader();
    ~CaptureReader();
    // A line without its "\n" (a "\r" before it is dropped).
    void read_line(std::string line);
    const CaptureSession &session() const;
    // The end of the text: a link dump is read, a job never printed told;
    // the reader starts afresh.
    CaptureSession finish();

  private:
    struct State;
    std::unique_ptr<State> state;
};
