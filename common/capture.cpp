// SPDX-License-Identifier: GPL-3.0-or-later
// Reading link sessions (common/capture.h).
#include "common/capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/counted.h"
#include "common/printer_job.h"
#include "common/printer_packet.h"
#include "common/shown_text.h"

namespace {

// Bytes in the order sent, each with the line it was read from.
struct Chunk {
    std::vector<uint8_t> bytes;
    // Runs parallel to bytes, so both must grow and shrink together.
    std::vector<int> lines;
};

// The buffer holds "0x", up to five digits and the terminator; the callers here ask for two or
// four.
std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A line of "Data.out": the byte in three decimal digits and as eight bits,
// then the phase position and more. The byte, or -1.
int dump_byte(const std::string &line) {
    // The 18 characters cover every index read below: digits at 0 to 2, bits at 4 to 11, spaces at
    // 3 and 12, a digit at 13.
    if (line.size() < 18 || line[3] != ' ' || line[12] != ' ') return -1;
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        if (!is_digit(line[size_t(i)])) return -1;
        value = value * 10 + line[size_t(i)] - '0';
    }
    if (value > 255) return -1;
    // The two notations must agree, highest bit first: "129 10000001" passes, since 129 is 0x81,
    // while "129 10000000" is refused.
    for (int bit = 0; bit < 8; ++bit)
        if (line[size_t(4 + bit)] != ((value & (0x80 >> bit)) ? '1' : '0')) return -1;
    return is_digit(line[13]) ? value : -1;
}

bool is_blank(const std::string &line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

bool is_comment(const std::string &line) {
    size_t first = line.find_first_not_of(" \t");
    // A lone "/" at the end of a line compares shorter than "//" and so is no comment.
    return first != std::string::npos && line.compare(first, 2, "//") == 0;
}

int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Finds the packets in a stream of bytes and takes them as a printer
// does. A hex line is a stream of its own; a dump is one stream, scanned
// as it grows.
class Packets {
  public:
    explicit Packets(CaptureSink *sink) : sink(sink) {}

    // Takes what it can of the bytes; returns how many it is done with.
    // Unless final, it stops where it needs bytes yet to come.
    size_t scan(const Chunk &chunk, bool final) {
        const std::vector<uint8_t> &b = chunk.bytes;
        size_t i = 0;
        while (i < b.size()) {
            bool sync_here =
                b[i] == PACKET_SYNC_FIRST && i + 1 < b.size() && b[i + 1] == PACKET_SYNC_SECOND;
            // A first sync byte at the very end may yet be followed by the second, so it is not
            // counted as outside until that is known.
            if (!final && b[i] == PACKET_SYNC_FIRST && i + 1 == b.size()) break;
            if (!sync_here) {
                // The count goes up only when no packet was just skipped; the first byte counted
                // fixes the line of the later report.
                if (!after_skip && outside++ == 0) outside_line = chunk.lines[i];
                ++i;
                continue;
            }
            report_outside();
            after_skip = false;
            size_t start = i;
            int line = chunk.lines[start];
            size_t left = b.size() - start;
            // The length field may be read only once a smallest packet is there. In a final scan
            // the remainder is dropped whole, for no packet could fit in it.
            if (left < PACKET_HEADER_BYTES + PACKET_CHECKSUM_BYTES) {
                if (!final) break;
                skip(line, "packet cut short: " + std::to_string(left) +
                               " bytes, a packet has at least " +
                               std::to_string(PACKET_HEADER_BYTES + PACKET_CHECKSUM_BYTES));
                i = b.size();
                break;
            }
            uint8_t command = b[start + 2], compression = b[start + 3];
            // The length is sent low byte first: 0x80 0x02 means 640 data bytes.
            size_t length = size_t(b[start + 4] | b[start + 5] << 8);
            size_t framed = PACKET_HEADER_BYTES + length + PACKET_CHECKSUM_BYTES;
            std::string name = "packet " + hex(command, 2);
            if (left < framed) {
                if (!final) break;
                skip(line, name + " cut short: " + std::to_string(left) + " of its " +
                               std::to_string(framed) + " bytes, skipped");
                // A damaged length can claim bytes that belong to later packets, so the search
                // resumes right after this sync pair instead of at the claimed end.
                i = start + 2;
                after_skip = true;
                continue;
            }
            // The answer bytes, and the one after them, decide where the
            // next packet starts.
            if (!final && left < framed + PACKET_ANSWER_BYTES + 1) break;
            // For example, a 20-byte packet framed at offset 100 sets framed_until to 120: a sync
            // found at 110 after a bad checksum is not given to the sink as a packet again, one at
            // 120 is. Its data still goes through the checksum and to the job.
            if (base + start >= framed_until) {
                sink->packet(line, &b[start], framed);
                framed_until = base + start + framed;
            }
            const uint8_t *data = &b[start + PACKET_HEADER_BYTES];
            // The sum runs modulo 65536 from the command byte to the end of the data, leaving out
            // the sync pair and the checksum itself.
            uint16_t sum = 0;
            for (size_t k = start + 2; k < start + PACKET_HEADER_BYTES + length; ++k)
                sum = uint16_t(sum + b[k]);
            size_t at = start + PACKET_HEADER_BYTES + length;
            uint16_t checksum = uint16_t(b[at] | b[at + 1] << 8);
            if (checksum != sum) {
                problem(line, name + ": checksum " + hex(checksum, 4) + ", the bytes add up to " +
                                  hex(sum, 4) + ": skipped");
                i = start + 2;
                after_skip = true;
                continue;
            }
            take(line, command, compression, data, length);
            i = at + PACKET_CHECKSUM_BYTES;
            // The two answer bytes, unless the next packet starts there.
            for (size_t k = 0; k < PACKET_ANSWER_BYTES && i < b.size(); ++k, ++i)
                if (b[i] == PACKET_SYNC_FIRST && i + 1 < b.size() && b[i + 1] == PACKET_SYNC_SECOND)
                    break;
        }
        if (final) {
            // Bytes left over at the end are reported here, as no later sync will do it, and the
            // next hex line starts counting anew.
            report_outside();
            after_skip = false;
        }
        // Adds what the caller will drop, so that base + start remains an offset into the whole
        // session although each chunk is indexed from 0.
        base += i;
        return i;
    }

    // Meant for after the last scan, since a print packet still waiting in the stream could use up
    // these tiles.
    void report_unprinted() {
        if (!job.tiles.empty())
            problem(job_line, std::to_string(job.tiles.size()) +
                                  " bytes of picture data from here on were never printed");
    }

    const std::vector<uint8_t> &unprinted() const { return job.tiles; }

    void problem(int line, const std::string &text) { sink->problem(line, text, false); }
    // Bytes that never made a packet.
    void skip(int line, const std::string &text) { sink->problem(line, text, true); }

  private:
    CaptureSink *sink;
    // Lives as long as the reader, so picture data from one hex line can be printed by a packet on
    // another.
    PrinterJob job{CAPTURE_JOB_LIMIT, {}, false};
    int job_line = 0;
    size_t outside = 0;
    int outside_line = 0;
    bool after_skip = false; // bytes after a skipped packet are not counted as outside
    // Offsets over the whole session: a packet inside one already framed
    // (after a bad checksum) is not framed again.
    uint64_t base = 0;
    uint64_t framed_until = 0;

    void report_outside() {
        if (outside != 0) skip(outside_line, counted(long(outside), "byte") + " outside packets");
        outside = 0;
    }

    void take(int line, uint8_t command, uint8_t compression, const uint8_t *data, size_t length) {
        // While the job is empty the line moves along with each packet; it stays at the packet
        // that brought the first tiles. It must be set before the job takes the data.
        if (job.tiles.empty()) job_line = line;
        PacketOutcome outcome = printer_job_take(&job, command, compression, data, length);
        if (outcome.filled)
            problem(line, "more picture data than a picture holds (32000 bytes): the rest "
                          "is left out");
        if (outcome.ends_inside_run) problem(line, "compressed data ends inside a run");
        if (outcome.print_too_short)
            problem(line, "print packet with " + std::to_string(length) + " of its " +
                              std::to_string(PRINT_DATA_BYTES) + " bytes: skipped");
        if (outcome.unknown_command)
            problem(line, "packet " + hex(command, 2) + ": no such command, skipped");
        // The print carries the line of its print packet, not the one where its picture data
        // began.
        if (outcome.printed)
            sink->print({std::move(outcome.print_tiles), outcome.sheets, outcome.margins,
                         outcome.palette, outcome.exposure, line});
    }
};

} // namespace

struct CaptureReader::State {
    explicit State(CaptureSink *sink) : packets(sink) {}
    Packets packets;
    std::string line;      // the line so far, up to the limit
    bool overlong = false; // past the limit: skipped to its end
    int number = 0;        // of the line being read, from 1
    bool kind_known = false;
    bool dump = false;
    Chunk stream; // of a dump: bytes not yet taken

    void problem(const std::string &text) { packets.skip(number, text); }

    void take_line() {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (is_blank(line)) return;
        // The first line that is neither blank nor overlong settles the format for the whole
        // session; a "//" comment there settles it as hex.
        if (!kind_known) {
            kind_known = true;
            dump = dump_byte(line) >= 0;
        }
        if (dump) {
            int byte = dump_byte(line);
            if (byte < 0) {
                problem("not a line of a link dump: skipped");
                return;
            }
            stream.bytes.push_back(uint8_t(byte));
            stream.lines.push_back(number);
            // Scanning after every byte hands over each packet as soon as it is complete, and
            // keeps the stream down to about one unfinished packet. Bytes and line numbers are
            // then dropped by the same count.
            size_t done = packets.scan(stream, false);
            stream.bytes.erase(stream.bytes.begin(), stream.bytes.begin() + long(done));
            stream.lines.erase(stream.lines.begin(), stream.lines.begin() + long(done));
            return;
        }
        if (is_comment(line)) return;
        Chunk packet;
        size_t at = 0;
        bool good = true;
        while (good) {
            at = line.find_first_not_of(" \t", at);
            if (at == std::string::npos) break;
            size_t end = line.find_first_of(" \t", at);
            if (end == std::string::npos) end = line.size();
            // Exactly two digits are accepted, so "A5" becomes 10 * 16 + 5 = 165, while "5" and
            // "0xA5" are refused.
            good = end - at == 2 && hex_digit(line[at]) >= 0 && hex_digit(line[at + 1]) >= 0;
            if (good) {
                packet.bytes.push_back(uint8_t(hex_digit(line[at]) * 16 + hex_digit(line[at + 1])));
                packet.lines.push_back(number);
            } else {
                problem("'" + shown_line(line.substr(at, std::min<size_t>(end - at, 16))) +
                        "' is not a hex byte: line skipped");
            }
            at = end;
        }
        // One bad word discards the whole line. The scan is final, so a packet cannot continue on
        // the next line.
        if (good) packets.scan(packet, true);
    }

    void end_line() {
        // The text of an overlong line is already gone and its problem reported; only the state is
        // reset for the next line.
        if (!overlong) take_line();
        line.clear();
        overlong = false;
    }
};

std::string CaptureProblemLines::rest(const std::string &path) const {
    long left = count - CAPTURE_PROBLEMS_SHOWN;
    if (left <= 0) return "";
    return counted(left, "more problem", "more problems") + " in " + path + " not shown";
}

CaptureReader::CaptureReader(CaptureSink *sink) : state(std::make_unique<State>(sink)) {}

// Defined here, where State is a complete type, as the unique_ptr needs to delete it.
CaptureReader::~CaptureReader() = default;

void CaptureReader::feed(const char *bytes, size_t count) {
    State &s = *state;
    while (count != 0) {
        // An empty buffer without the overlong mark means a new line begins. A line split over
        // several calls is therefore counted once, and a newline at the end of the input adds no
        // further line.
        if (s.line.empty() && !s.overlong) ++s.number;
        const char *end = static_cast<const char *>(std::memchr(bytes, '\n', count));
        size_t piece = end != nullptr ? size_t(end - bytes) : count;
        if (!s.overlong) {
            // Checked before appending, so the buffer never exceeds the limit, whatever the size
            // of the pieces fed.
            if (s.line.size() + piece > CAPTURE_LINE_LIMIT) {
                s.overlong = true;
                s.line.clear();
                s.problem("longer than any packet (" + std::to_string(CAPTURE_LINE_LIMIT) +
                          " characters): skipped to its end");
            } else {
                s.line.append(bytes, piece);
            }
        }
        if (end == nullptr) return;
        s.end_line();
        // The extra 1 steps over the newline, which is not part of the line.
        bytes += piece + 1;
        count -= piece + 1;
    }
}

void CaptureReader::finish() {
    State &s = *state;
    // Takes a last line that has no newline. It must come before the final scan, as it may add the
    // last byte of a dump.
    if (!s.line.empty() || s.overlong) s.end_line();
    if (s.dump) {
        // Packets held back while waiting for their answer bytes are taken now, and those cut
        // short are reported.
        s.packets.scan(s.stream, true);
        s.stream = Chunk();
    }
}

void CaptureReader::report_unprinted() {
    state->packets.report_unprinted();
}

bool CaptureReader::dump() const {
    return state->dump;
}

const std::vector<uint8_t> &CaptureReader::unprinted() const {
    return state->packets.unprinted();
}

int CaptureReader::lines() const {
    return state->number;
}

namespace {

class SessionSink : public CaptureSink {
  public:
    explicit SessionSink(CaptureSession *session) : session(session) {}
    void print(const CapturePrint &print) override { session->prints.push_back(print); }
    // The flag for bytes that never made a packet is dropped: a session lists both sorts of
    // problem alike.
    void problem(int line, const std::string &text, bool) override {
        session->problems.push_back({line, text});
    }

  private:
    CaptureSession *session;
};

} // namespace

CaptureSession read_capture(const std::string &text) {
    CaptureSession session;
    SessionSink sink(&session);
    CaptureReader reader(&sink);
    reader.feed(text.data(), text.size());
    reader.finish();
    // Comes after finish, whose final scan may still add picture data or print it.
    reader.report_unprinted();
    session.dump = reader.dump();
    return session;
}
