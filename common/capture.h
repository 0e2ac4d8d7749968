// Link sessions read back from text: what a Game Boy sent a printer, as a
// capture of hex packets (one a line, "// ..." comment lines between them,
// the printer's two answer bytes at the end of each) or as PIXOR's link
// dump "Data.out" (a byte a line). The packets are taken as a printer takes
// them, and its prints kept.
#pragma once

#include <cstdint>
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
