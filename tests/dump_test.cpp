// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/dump.h"

#include <csignal>
#include <cstring>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/run.h"
#include "app/state.h"
#include "machine/core/machine.h"
#include "machine/peers/gameboy.h"
#include "tests/support/packets.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The lines of a text file; every line, the last included, must end with "\n".
std::vector<std::string> read_lines(const std::string &path) {
    Bytes bytes = read_file(path);
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t byte : bytes) {
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(byte);
        }
    }
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The unfinished
    // line is reported but not added to the result.
    EXPECT_TRUE(line.empty()) << "unterminated last line in " << path << ": " << line;
    return lines;
}

// The left side is a copy that grows, so a chain of + leaves its named operands, such as init, as
// they were.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes repeated(uint8_t byte, int count) {
    // Round brackets matter: with braces this could be read as a list of two bytes, the count and
    // the value.
    return Bytes(size_t(count), byte);
}

Bytes packet(uint8_t command, const Bytes &data) {
    return link_packet(command, data);
}

class DumpTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(indata, 0, INDATA_SIZE);
        // Differs from the byte's index, position and value on most lines.
        for (int i = 0; i < OUTDATA_SIZE; ++i) outdata[i] = uint8_t((i + 100) % 256);
    }
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
    void boot_gameboy(GameBoyOptions options) {
        MachineConfig config;
        // The options move into the Game Boy, which the configuration then owns, so a caller needs
        // a fresh set for each further use.
        config.peer = std::make_unique<GameBoy>(std::move(options));
        machine_boot(std::move(config));
    }
    void set_stream(const Bytes &stream) {
        ASSERT_LE(stream.size(), size_t(INDATA_SIZE));
        // An empty vector may hand out a null pointer, which memcpy must not get even for a length
        // of 0. Bytes of indata past the stream keep their older contents.
        if (!stream.empty()) std::memcpy(indata, stream.data(), stream.size());
        stream_length = uint16_t(stream.size());
    }
};

TEST_F(DumpTest, ShortSessionMatchesHandWrittenDump) {
    Bytes stream = packet(0x01, {}) + packet(0x04, {0xAA, 0x55, 0xFF}) + packet(0x04, {}) +
                   packet(0x02, {0x01, 0x13, 0xE4, 0x40});
    // A packet is its data plus 10 bytes: 10 + 13 + 10 + 14 = 47.
    ASSERT_EQ(stream.size(), 47u);
    set_stream(stream);
    // The picture of this reception, then older contents beyond picture_size.
    outdata[0] = 0xAA;
    outdata[1] = 0x55;
    outdata[2] = 0xFF;
    // A dump line shows outdata at its own index even past picture_size, so all 47 lines need
    // known bytes; indices 3 to 46 get 203 to 246.
    for (int i = 3; i < 47; ++i) outdata[i] = uint8_t(200 + i);
    picture_size = 3;

    dump_stream(stream_length);

    std::vector<std::string> expected = read_lines(PIXOR_FIXTURES "/short_session.out");
    std::vector<std::string> written = read_lines("Data.out");
    // Makes sure that the fixture itself is complete before the dump is measured against it.
    ASSERT_EQ(expected.size(), 47u);
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(written[i], expected[i]) << "line " << i + 1;
}

// What one line of a dump should carry, apart from the byte itself.
struct LineShape {
    // Counts from 1 and starts again with each phase.
    int position;
    // True where the line also carries the running sum after "<<<<".
    bool data;
    int note; // -1: no note
    // Set on the last line of a phase.
    bool separator;
};

void add_phase(std::vector<LineShape> *shape, int length, std::vector<std::pair<int, int>> notes,
               bool data = false) {
    // Adds one shape per byte. Each pair in notes is a position within the phase and the OUT value
    // shown there; positions without a pair get -1, and the last position gets the separator.
    for (int position = 1; position <= length; ++position) {
        int note = -1;
        for (auto [at, value] : notes)
            if (at == position) note = value;
        shape->push_back({position, data, note, position == length});
    }
}

void add_checksum_phase(std::vector<LineShape> *shape) {
    add_phase(shape, 4, {{3, 129}, {4, 8}});
}
void add_command_phase(std::vector<LineShape> *shape) {
    add_phase(shape, 10, {{9, 129}, {10, 6}});
}

// Written apart from format_bits, so that the dump's bit column is checked against a second way of
// getting the bits.
std::string bits_of(uint8_t byte) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit) text += ((byte >> bit) & 1) != 0 ? '1' : '0';
    return text;
}

// The phases a dump should show for the first `limit` bytes of a stream of
// `prints` copies of the packets of one print.
std::vector<LineShape> shape_of(const std::vector<PacketSpan> &packets, int prints, size_t limit) {
    // Splits a packet the way the dump does. A data packet becomes three phases: 650 bytes give 6
    // of header, 640 of data and 4 for the checksum and what follows it. The print packet is one
    // phase of 14 and any other command one of 10.
    std::vector<LineShape> shape;
    for (int print = 0; print < prints; ++print)
        for (const PacketSpan &packet : packets) {
            if (packet.command == 0x04) {
                add_phase(&shape, 6, {});
                // A data packet without data has 10 bytes; its header is followed directly by the
                // checksum phase, with no phase of length 0 between them.
                if (packet.length > 10) add_phase(&shape, int(packet.length - 10), {}, true);
                add_checksum_phase(&shape);
            } else if (packet.command == 0x02) {
                add_phase(&shape, 14, {{13, 129}});
            } else {
                add_command_phase(&shape);
            }
        }
    // A reception that filled indata stops in mid-packet, so the expected lines are cut there too;
    // the last one then need not carry a separator.
    if (shape.size() > limit) shape.resize(limit);
    return shape;
}

// Checks every line of "Data.out" against the stream in indata, outdata and the
// expected phases; returns the number of separators.
int expect_dump_shape(const std::vector<LineShape> &shape) {
    std::vector<std::string> lines = read_lines("Data.out");
    EXPECT_EQ(lines.size(), shape.size());
    // -1 cannot equal a count of separators, so the caller's comparison fails as well.
    if (lines.size() != shape.size()) return -1;
    // The groups are the byte, its bits, the position, the outdata byte, the running sum, the note
    // and the separator. The position may have more than three digits, as a phase can be longer
    // than 999 bytes, and the last three groups are optional.
    const std::regex line_format(
        R"(^(\d{3}) ([01]{8}) (\d{3,}) (\d{3})(?:<<<< (\d+))?(?: \(OUT-(\d{3})\) )?(-{18})?$)");
    // Set to 0 once for the whole file and not per field, because the dump's sum goes on from one
    // data field to the next.
    uint32_t sum = 0;
    int separators = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i + 1 << ": " << lines[i]);
        std::smatch field;
        EXPECT_TRUE(std::regex_match(lines[i], field, line_format));
        // Without a match the groups are empty, and stoi would throw on them.
        if (field.empty()) return -1;
        const LineShape &want = shape[i];
        EXPECT_EQ(std::stoi(field[1]), indata[i]);
        EXPECT_EQ(field[2].str(), bits_of(indata[i]));
        EXPECT_EQ(std::stoi(field[3]), want.position);
        EXPECT_EQ(std::stoi(field[4]), outdata[i]);
        EXPECT_EQ(field[5].matched, want.data);
        if (want.data && field[5].matched) {
            sum = (sum + indata[i]) & 0xFFFF;
            EXPECT_EQ(std::stoul(field[5]), sum);
        }
        EXPECT_EQ(field[6].matched ? std::stoi(field[6]) : -1, want.note);
        EXPECT_EQ(field[7].matched, want.separator);
        separators += field[7].matched ? 1 : 0;
        // Stops at the first bad line, as later ones would mostly repeat the same error thousands
        // of times. A failure from earlier in the test also ends the loop here.
        if (testing::Test::HasFailure()) return -1;
    }
    return separators;
}

GameBoyOptions camera(int prints) {
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    options.prints = prints;
    return options;
}

TEST_F(DumpTest, CameraPrintSessionHasOnePhasePerPacketPart) {
    std::vector<PacketSpan> packets;
    // Gets the packet boundaries from a separate run of the same session, so the expected phases
    // do not depend on the dump.
    gameboy_print_bytes(camera(1), &packets);
    boot_gameboy(camera(1));
    run_reception();
    // Two packets of 10, nine times 650 + 10, then 10 and 14: 5984 bytes. The picture is the nine
    // data fields, 9 * 640 = 5760.
    ASSERT_EQ(stream_length, 5984);
    ASSERT_EQ(picture_size, 5760);

    dump_stream(stream_length);

    std::vector<LineShape> shape = shape_of(packets, 1, stream_length);
    int data_lines = 0;
    for (const LineShape &line : shape) data_lines += line.data ? 1 : 0;
    // Nine fields of 640 bytes; 0x88 0x33 0x01 inside the tiles stays data.
    EXPECT_EQ(data_lines, 9 * 640);
    // Initialise, status, 9 x (header, field, checksum, status), empty header and checksum, print.
    EXPECT_EQ(expect_dump_shape(shape), 2 + 9 * 4 + 2 + 1);
}

TEST_F(DumpTest, AFullIndataIsDumpedToItsLastByteMidPacket) {
    std::vector<PacketSpan> packets;
    gameboy_print_bytes(camera(1), &packets);
    // Six prints send 35904 bytes; the reception keeps the first 32000.
    boot_gameboy(camera(6));
    run_reception();
    // Five whole prints take 29920 bytes, which leaves 2080 of the sixth: 20 for its first two
    // packets, three times 660, then a header of 6 and 74 bytes of data.
    ASSERT_EQ(stream_length, INDATA_SIZE);

    dump_stream(stream_length);

    std::vector<LineShape> shape = shape_of(packets, 6, stream_length);
    // The last byte kept is the 74th of a data field.
    ASSERT_TRUE(shape.back().data);
    ASSERT_EQ(shape.back().position, 74);
    EXPECT_EQ(expect_dump_shape(shape), 5 * 41 + 2 + 3 * 4 + 1);
}

// One stream and what its dump must show. line_count fixes the length of the whole dump, while
// lines picks out the few whose text matters for the case.
struct EdgeCase {
    const char *name;
    Bytes stream;
    int count; // -1: the whole stream
    size_t line_count;
    std::vector<std::pair<int, std::string>> lines; // line number from 1, expected text
};

TEST_F(DumpTest, EdgeCases) {
    // A complete packet of ten bytes without data, which the cases use to bring the dump into
    // step.
    const Bytes init = {0x88, 0x33, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    // Lengths are stored low byte first: 0x02 0x01 is 258 and 0xE8 0x03 is 1000. In the wrapping
    // case 257 bytes of 255 reach 65535 and the next gives 65790 - 65536 = 254; the second field
    // adds 3 and 4 to reach 257 and 261. Where the length stays set, the later packet's phase of
    // 10 equals the stored length 10, so its second 0x0F takes the sum from 10 to 25.
    const EdgeCase cases[] = {
        {"a stream without sync bytes is cut into phases of 4",
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
         -1,
         8,
         {{1, "001 00000001 001 100"},
          {2, "002 00000010 002 101"},
          {3, "003 00000011 003 102 (OUT-129) "},
          {4, "004 00000100 004 103 (OUT-008) ------------------"},
          {5, "005 00000101 001 104"},
          {6, "006 00000110 002 105"},
          {7, "007 00000111 003 106 (OUT-129) "},
          {8, "008 00001000 004 107 (OUT-008) ------------------"}}},
        {"bytes before a packet misframe it: sync counts only at a phase's start",
         Bytes{0x00, 0x00} + init,
         -1,
         12,
         {{3, "136 10001000 003 102 (OUT-129) "},
          {4, "051 00110011 004 103 (OUT-008) ------------------"},
          {5, "001 00000001 001 104"},
          {7, "000 00000000 003 106 (OUT-129) "},
          {11, "000 00000000 003 110 (OUT-129) "},
          {12, "000 00000000 004 111 (OUT-008) ------------------"}}},
        {"once synchronised, the third byte of a 4-byte phase is a command",
         init + Bytes{0x11, 0x22, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         -1,
         20,
         {{11, "017 00010001 001 110"},
          {12, "034 00100010 002 111"},
          {13, "001 00000001 003 112"},
          {19, "000 00000000 009 118 (OUT-129) "},
          {20, "000 00000000 010 119 (OUT-006) ------------------"}}},
        {"an unknown command keeps the first phase of 100",
         Bytes{0x88, 0x33, 0x07} + repeated(0x00, 99),
         -1,
         102,
         {{3, "007 00000111 003 102 (OUT-129) "},
          {4, "000 00000000 004 103"},
          {99, "000 00000000 099 198"},
          {100, "000 00000000 100 199------------------"},
          {101, "000 00000000 001 200"},
          {102, "000 00000000 002 201"}}},
        {"a data length of 0 gives a phase of 4 and no sums",
         {0x88, 0x33, 0x04, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD},
         -1,
         10,
         {{1, "136 10001000 001 100"},
          {2, "051 00110011 002 101"},
          {3, "004 00000100 003 102"},
          {4, "000 00000000 004 103"},
          {5, "000 00000000 005 104"},
          {6, "000 00000000 006 105------------------"},
          {7, "170 10101010 001 106"},
          {8, "187 10111011 002 107"},
          {9, "204 11001100 003 108 (OUT-129) "},
          {10, "221 11011101 004 109 (OUT-008) ------------------"}}},
        {"a field of 1000 bytes has note 231 on its 999th line",
         Bytes{0x88, 0x33, 0x04, 0x00, 0xE8, 0x03} + repeated(0x01, 1000) + repeated(0x00, 4),
         -1,
         1010,
         {{6, "003 00000011 006 105------------------"},
          {7, "001 00000001 001 106<<<< 1"},
          {1004, "001 00000001 998 079<<<< 998"},
          {1005, "001 00000001 999 080<<<< 999 (OUT-231) "},
          {1006, "001 00000001 1000 081<<<< 1000------------------"},
          {1009, "000 00000000 003 084 (OUT-129) "},
          {1010, "000 00000000 004 085 (OUT-008) ------------------"}}},
        {"the running sum goes on across fields and wraps at 16 bits",
         Bytes{0x88, 0x33, 0x04, 0x00, 0x02, 0x01} + repeated(0xFF, 258) + repeated(0x00, 4) +
             Bytes{0x88, 0x33, 0x04, 0x00, 0x02, 0x00, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00},
         -1,
         280,
         {{7, "255 11111111 001 106<<<< 255"},
          {263, "255 11111111 257 106<<<< 65535"},
          {264, "255 11111111 258 107<<<< 254------------------"},
          {275, "003 00000011 001 118<<<< 257"},
          {276, "004 00000100 002 119<<<< 261------------------"}}},
        {"the data length stays set: a later phase of that length is a data field",
         Bytes{0x88, 0x33, 0x04, 0x00, 0x0A, 0x00} + repeated(0x01, 10) + repeated(0x00, 4) +
             Bytes{0x88, 0x33, 0x0F, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00},
         -1,
         30,
         {{16, "001 00000001 010 115<<<< 10------------------"},
          {19, "000 00000000 003 118 (OUT-129) "},
          {23, "015 00001111 003 122"},
          {24, "000 00000000 004 123<<<< 10"},
          {27, "015 00001111 007 126<<<< 25"},
          {29, "000 00000000 009 128<<<< 25 (OUT-129) "},
          {30, "000 00000000 010 129<<<< 25 (OUT-006) ------------------"}}},
        {"a length of 0xFFFF makes the rest of the stream one data field",
         {0x88, 0x33, 0x04, 0x00, 0xFF, 0xFF, 0x05, 0x06, 0x07},
         -1,
         9,
         {{6, "255 11111111 006 105------------------"},
          {7, "005 00000101 001 106<<<< 5"},
          {9, "007 00000111 003 108<<<< 18"}}},
        {"a count of 0 gives an empty file", init, 0, 0, {}},
        {"a count below the stream's length ends the dump there",
         init,
         9,
         9,
         {{9, "000 00000000 009 108 (OUT-129) "}}},
        {"a count beyond indata is cut to its 32000 bytes",
         {},
         65535,
         32000,
         {{3, "000 00000000 003 102 (OUT-129) "},
          {32000, "000 00000000 004 099 (OUT-008) ------------------"}}},
    };
    for (const EdgeCase &edge : cases) {
        SCOPED_TRACE(edge.name);
        // Clears what a longer case left behind. The case with a count of 65535 relies on it, as
        // its stream is empty and its 32000 lines must all show zeros.
        std::memset(indata, 0, INDATA_SIZE);
        set_stream(edge.stream);
        dump_stream(edge.count < 0 ? stream_length : uint16_t(edge.count));
        // Must hold for the count of 0 too, where the file exists but has no lines.
        ASSERT_TRUE(file_exists("Data.out"));
        std::vector<std::string> lines = read_lines("Data.out");
        ASSERT_EQ(lines.size(), edge.line_count);
        for (const auto &[number, text] : edge.lines)
            EXPECT_EQ(lines[size_t(number - 1)], text) << "line " << number;
    }
}

TEST_F(DumpTest, ReplacesAnEarlierDump) {
    // Much longer than the new dump of two lines, 42 bytes in all, so a dump written over the
    // start of the old file would leave a tail of "x".
    write_file("Data.out", Bytes(5000, 'x'));
    set_stream({0x88, 0x33});
    dump_stream(stream_length);
    std::vector<std::string> lines = read_lines("Data.out");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "051 00110011 002 101");
}

TEST_F(DumpTest, WritesNothingWhenTheFileCannotBeCreated) {
    // The current directory is gone: no file can be made in it.
    ASSERT_EQ(rmdir(directory.c_str()), 0);
    // The stream is valid, so the missing directory is the one reason for the dump to fail.
    set_stream({0x88, 0x33, 0x01});
    testing::internal::CaptureStderr();
    dump_stream(stream_length);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(file_exists("Data.out"));
    // The message must name the file; its other wording is left open.
    EXPECT_NE(errors.find("Data.out"), std::string::npos) << errors;
}

TEST_F(DumpTest, AFailedWriteKeepsTheOldDumpAndSaysSo) {
    // Short and unlike any dump line, so that even a partly overwritten file would be noticed.
    const Bytes old_dump = {'o', 'l', 'd', '\n'};
    write_file("Data.out", old_dump);
    set_stream(packet(0x04, repeated(0x11, 2000)));
    // Files may not grow past 16 KiB; the dump of 2010 bytes needs about 60.
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Lowers the soft limit alone. The hard limit stays, so the process can raise the soft one
    // again afterwards without special rights.
    struct rlimit small = previous;
    small.rlim_cur = 16384;
    // By default this signal ends the process when a file hits the limit. Ignored, it lets the
    // write fail with an error that dump_stream can report.
    void (*previous_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    dump_stream(stream_length);
    std::string errors = testing::internal::GetCapturedStderr();
    // The limit and the signal handler belong to the whole process, so both are put back before
    // the checks, which could otherwise end the test early and leave them set for later tests.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previous_handler);

    // The old bytes can survive just if Data.out is left alone until the new dump has been written
    // in full.
    EXPECT_EQ(read_file("Data.out"), old_dump);
    EXPECT_NE(errors.find("Data.out"), std::string::npos) << errors;
    // No temporary file is left beside it.
    std::string listing;
    // -A lists hidden files as well, so a leftover temporary file would show even if its name
    // began with a dot.
    run_command("ls -A", &listing);
    EXPECT_EQ(listing, "Data.out\n");
}

TEST(FormatBits, WritesEightCharactersBitSevenFirst) {
    // 0x01 and 0x80 would swap their texts if the bits came out in the wrong order; 0x00, 0xFF and
    // 0x5A read the same both ways and could not show it.
    const std::pair<uint8_t, const char *> cases[] = {
        {0x00, "00000000"}, {0xFF, "11111111"}, {0x88, "10001000"},
        {0x01, "00000001"}, {0x80, "10000000"}, {0x5A, "01011010"},
    };
    for (auto [byte, expected] : cases) {
        // Nine marks and the terminator. format_bits fills the first eight and adds no terminator
        // of its own, so the ninth mark must survive, and the text is compared by length.
        char text[10] = "#########";
        format_bits(byte, text);
        EXPECT_EQ(std::string(text, 8), expected) << int(byte);
        EXPECT_EQ(text[8], '#') << "wrote past eight characters for " << int(byte);
    }
}

} // namespace
