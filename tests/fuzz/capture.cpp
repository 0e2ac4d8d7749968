// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the readers of link sessions: the input is a capture of hex
// packets or a "Data.out", whichever its first line looks like. Whatever
// the text, every problem names a line of it, no print keeps more than a
// picture holds, and a second reading gives the same session, also when the
// text comes in pieces.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    CaptureSession session = read_capture(text);
    long lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    for (const CaptureProblem &problem : session.problems)
        if (problem.line < 1 || problem.line > lines || problem.text.empty()) abort();
    for (const CapturePrint &print : session.prints)
        if (print.tiles.size() > CAPTURE_JOB_LIMIT || print.line < 1 || print.line > lines) abort();
    if (session.prints.size() > size_t(lines)) abort();
    CaptureSession again = read_capture(text);
    if (again.dump != session.dump || again.prints.size() != session.prints.size() ||
        again.problems.size() != session.problems.size())
        abort();
    for (size_t i = 0; i < session.prints.size(); ++i)
        if (again.prints[i].tiles != session.prints[i].tiles) abort();

    struct Counting : CaptureSink {
        size_t prints = 0, problems = 0;
        void print(const CapturePrint &) override { ++prints; }
        void problem(int, const std::string &, bool) override { ++problems; }
    } pieces;
    CaptureReader reader(&pieces);
    size_t step = size == 0 ? 1 : size_t(data[0] % 61) + 1;
    for (size_t at = 0; at < size; at += step)
        reader.feed(text.data() + at, std::min(step, size - at));
    reader.finish();
    reader.report_unprinted();
    if (pieces.prints != session.prints.size() || pieces.problems != session.problems.size())
        abort();
    return 0;
}
