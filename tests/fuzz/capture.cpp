// Fuzzes the readers of link sessions: the input is a capture of hex
// packets or a "Data.out", whichever its first line looks like. Whatever
// the text, every problem names a line of it, no print keeps more than a
// picture holds, and a second reading gives the same session.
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
    return 0;
}
