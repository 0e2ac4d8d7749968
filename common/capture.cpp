// Reading link sessions (common/capture.h).
#include "common/capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/printer_job.h"
#include "common/printer_packet.h"

namespace {

// Bytes in the order sent, each with the line it was read from.
struct Chunk {
    std::vector<uint8_t> bytes;
    std::vector<int> lines;
};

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
    if (line.size() < 18 || line[3] != ' ' || line[12] != ' ') return -1;
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        if (!is_digit(line[size_t(i)])) return -1;
        value = value * 10 + line[size_t(i)] - '0';
    }
    if (value > 255) return -1;
    for (int bit = 0; bit < 8; ++bit)
        if (line[size_t(4 + bit)] != ((value & (0x80 >> bit)) ? '1' : '0')) return -1;
    return is_digit(line[13]) ? value : -1;
}

bool is_blank(const std::string &line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

bool is_comment(const std::string &line) {
    size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line.compare(first, 2, "//") == 0;
}

int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
  public:
    explicit Reader(CaptureSession *session) : session(session) {}

    void chunk(const Chunk &chunk) {
        const std::vector<uint8_t> &b = chunk.bytes;
        size_t i = 0, outside = 0;
        int outside_line = 0;
        bool after_skip = false; // bytes after a skipped packet are not counted as outside
        while (i < b.size()) {
            if (!(b[i] == PACKET_SYNC_FIRST && i + 1 < b.size() &&
                  b[i + 1] == PACKET_SYNC_SECOND)) {
                if (!after_skip && outside++ == 0) outside_line = chunk.lines[i];
                ++i;
                continue;
            }
            if (outside != 0)
                problem(outside_line, std::to_string(outside) + " bytes outside packets");
            outside = 0;
            after_skip = false;
            size_t start = i;
            int line = chunk.lines[start];
            size_t left = b.size() - start;
            if (left < PACKET_HEADER_BYTES + PACKET_CHECKSUM_BYTES) {
                problem(line, "packet cut short: " + std::to_string(left) +
                                  " bytes, a packet has at least " +
                                  std::to_string(PACKET_HEADER_BYTES + PACKET_CHECKSUM_BYTES));
                break;
            }
            uint8_t command = b[start + 2], compression = b[start + 3];
            size_t length = size_t(b[start + 4] | b[start + 5] << 8);
            std::string name = "packet " + hex(command, 2);
            if (left < PACKET_HEADER_BYTES + length + PACKET_CHECKSUM_BYTES) {
                problem(line,
                        name + " cut short: " + std::to_string(left) + " of its " +
                            std::to_string(PACKET_HEADER_BYTES + length + PACKET_CHECKSUM_BYTES) +
                            " bytes, skipped");
                i = start + 2;
                after_skip = true;
                continue;
            }
            const uint8_t *data = &b[start + PACKET_HEADER_BYTES];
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
        if (outside != 0) problem(outside_line, std::to_string(outside) + " bytes outside packets");
    }

    void finish() {
        if (!job.tiles.empty())
            problem(job_line, std::to_string(job.tiles.size()) +
                                  " bytes of picture data from here on were never printed");
    }

  private:
    CaptureSession *session;
    PrinterJob job{CAPTURE_JOB_LIMIT, {}, false};
    int job_line = 0;

    void problem(int line, const std::string &text) { session->problems.push_back({line, text}); }

    void take(int line, uint8_t command, uint8_t compression, const uint8_t *data, size_t length) {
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
        if (outcome.printed)
            session->prints.push_back({std::move(outcome.print_tiles), outcome.sheets,
                                       outcome.margins, outcome.palette, outcome.exposure, line});
    }
};

} // namespace

struct CaptureReader::State {
    CaptureSession session;
    Reader reader{&session};
    Chunk stream; // a link dump's bytes, read as one stream at the end
    int lines = 0;
    bool kind_known = false; // the first line that is not blank tells it
};

CaptureReader::CaptureReader() : state(std::make_unique<State>()) {}

CaptureReader::~CaptureReader() = default;

const CaptureSession &CaptureReader::session() const {
    return state->session;
}

void CaptureReader::read_line(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    CaptureSession &session = state->session;
    int number = ++state->lines;
    if (is_blank(line)) return;
    if (!state->kind_known) session.dump = dump_byte(line) >= 0;
    state->kind_known = true;
    if (session.dump) {
        int byte = dump_byte(line);
        if (byte < 0) {
            session.problems.push_back({number, "not a line of a link dump: skipped"});
            return;
        }
        state->stream.bytes.push_back(uint8_t(byte));
        state->stream.lines.push_back(number);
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
        good = end - at == 2 && hex_digit(line[at]) >= 0 && hex_digit(line[at + 1]) >= 0;
        if (good) {
            packet.bytes.push_back(uint8_t(hex_digit(line[at]) * 16 + hex_digit(line[at + 1])));
            packet.lines.push_back(number);
        } else {
            session.problems.push_back(
                {number, "'" + line.substr(at, std::min<size_t>(end - at, 16)) +
                             "' is not a hex byte: line skipped"});
        }
        at = end;
    }
    if (good) state->reader.chunk(packet);
}

CaptureSession CaptureReader::finish() {
    if (state->session.dump) state->reader.chunk(state->stream);
    state->reader.finish();
    CaptureSession session = std::move(state->session);
    state = std::make_unique<State>();
    return session;
}

CaptureSession read_capture(const std::string &text) {
    CaptureReader reader;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        reader.read_line(text.substr(start, end - start));
        start = end + 1;
    }
    return reader.finish();
}
