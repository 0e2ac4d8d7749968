// SPDX-License-Identifier: GPL-3.0-or-later
// Answering as a Game Boy Printer does (--answers printer), and compressed
// data packets, in both answer modes: real games replayed from captures,
// the simulated Game Boy's game behaviours, and byte streams that show one
// rule each.
#include <fstream>
#include <map>
#include <sstream>

#include "app/run.h"
#include "app/state.h"
#include "common/run_length.h"
#include "machine/core/machine.h"
#include "machine/peers/gameboy.h"
#include "tests/support/gameboy_machine.h"
#include "tests/support/link_test_support.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace {

const std::string CAPTURES = std::string(PIXOR_FIXTURES) + "/captures/";
const std::string REPLAY = std::string(PIXOR_HELPERS) + "/replay_capture.py";

// A packet of a capture: what the Game Boy sent.
struct CapturedPacket {
    uint8_t command;
    uint8_t flag;
    std::vector<uint8_t> data;
};

std::vector<CapturedPacket> read_capture(const std::string &name) {
    std::ifstream file(CAPTURES + name);
    std::vector<CapturedPacket> packets;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        std::istringstream hex(line);
        std::vector<uint8_t> bytes;
        std::string byte;
        while (hex >> byte) bytes.push_back(uint8_t(std::stoi(byte, nullptr, 16)));
        size_t length = size_t(bytes[4] | bytes[5] << 8);
        packets.push_back(
            {bytes[2], bytes[3], {bytes.begin() + 6, bytes.begin() + 6 + long(length)}});
    }
    return packets;
}

std::vector<uint8_t> decode(const std::vector<uint8_t> &coded, bool *complete = nullptr) {
    RunLengthDecoder decoder;
    std::vector<uint8_t> bytes;
    for (uint8_t byte : coded) {
        uint8_t value = 0;
        int count = run_length_feed(&decoder, byte, &value);
        bytes.insert(bytes.end(), size_t(count), value);
    }
    if (complete != nullptr) *complete = run_length_complete(decoder);
    return bytes;
}

// The tiles of every data packet, decoded where compressed.
std::vector<uint8_t> captured_tiles(const std::vector<CapturedPacket> &packets) {
    std::vector<uint8_t> tiles;
    for (const CapturedPacket &packet : packets) {
        if (packet.command != 0x04) continue;
        std::vector<uint8_t> band = packet.flag & 1 ? decode(packet.data) : packet.data;
        tiles.insert(tiles.end(), band.begin(), band.end());
    }
    return tiles;
}

struct Answer {
    int command, first, second;
};

std::vector<Answer> read_replay_report() {
    std::ifstream file("report");
    std::vector<Answer> answers;
    Answer answer;
    while (file >> std::hex >> answer.command >> answer.first >> answer.second)
        answers.push_back(answer);
    return answers;
}

const char *const CAPTURE_NAMES[] = {
    "game-boy-camera.txt",
    "pokemon-trading-cards.txt",
    "nakayoshi-cooking-series-1-oishii-cake-ya-san.txt",
};

TEST(Captures, CardGameBandsDecodeTo640BytesEach) {
    int compressed = 0;
    for (const CapturedPacket &packet : read_capture("pokemon-trading-cards.txt")) {
        if (packet.command != 0x04 || !(packet.flag & 1)) continue;
        ++compressed;
        bool complete = false;
        EXPECT_EQ(decode(packet.data, &complete).size(), 640u);
        EXPECT_TRUE(complete);
    }
    EXPECT_EQ(compressed, 13);
}

class AnswersRunTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        copy_background();
        write_blank_album();
    }
    // Receives the capture replayed, then SAVE puts it in slot 0.
    ProgramRun replay(const std::string &capture, const std::string &answers,
                      const std::string &polls) {
        std::string steps = click(280, 47) + "wait prints\nkey tap space\nwait 20\n" +
                            click(280, 81) + click(280, 64);
        return run_program(steps, "--answers " + answers + " --link 'exec:" + system_python() +
                                      " " + REPLAY + " " + CAPTURES + capture + " report " + polls +
                                      "'");
    }
};

// Every packet is answered 0x81 and a status without an error bit; after
// every print the printer is busy, then done; the album holds every band.
TEST_F(AnswersRunTest, CapturedGamesPrintWithPrinterAnswers) {
    for (const char *name : CAPTURE_NAMES) {
        SCOPED_TRACE(name);
        std::vector<CapturedPacket> packets = read_capture(name);
        ProgramRun run = replay(name, "printer", "polls=1000");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(read_file("GBPIC000.DAT"), captured_tiles(packets));
        std::vector<Answer> answers = read_replay_report();
        int prints = 0;
        for (size_t i = 0; i < answers.size(); ++i) {
            const Answer &a = answers[i];
            SCOPED_TRACE(testing::Message() << "packet " << i << " command " << a.command);
            EXPECT_EQ(a.first, 0x81);
            EXPECT_EQ(a.second & 0xF1, 0);
            if (a.command != 0x02) continue;
            ++prints;
            // The polls that follow: busy, then done once.
            size_t poll = i + 1;
            while (poll < answers.size() && answers[poll].second == 0x06) ++poll;
            EXPECT_GT(poll, i + 1) << "never busy";
            ASSERT_LT(poll, answers.size());
            EXPECT_EQ(answers[poll].command, 0x0F);
            EXPECT_EQ(answers[poll].second, 0x04);
        }
        int captured_prints = 0;
        for (const CapturedPacket &packet : packets) captured_prints += packet.command == 0x02;
        EXPECT_EQ(prints, captured_prints);
    }
}

// The fixed answers as ever: 0x81 0x00 but to data, which reads 0x00 0x00;
// the game polling for done gives up. Compressed bands are decoded all the
// same.
TEST_F(AnswersRunTest, CapturedGamesGetTheFixedAnswers) {
    for (const char *name : CAPTURE_NAMES) {
        SCOPED_TRACE(name);
        std::vector<CapturedPacket> packets = read_capture(name);
        ProgramRun run = replay(name, "fixed", "polls=3");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(read_file("GBPIC000.DAT"), captured_tiles(packets));
        for (const Answer &a : read_replay_report()) {
            SCOPED_TRACE(a.command);
            EXPECT_EQ(a.first, a.command == 0x04 ? 0x00 : 0x81);
            EXPECT_EQ(a.second, 0x00);
        }
    }
}

TEST_F(AnswersRunTest, OptionValuesAreChecked) {
    for (const char *options : {"--answers", "--answers maybe", "--link gameboy:wait=soon",
                                "--link gameboy:compress=2", "--link gameboy:checksum=-1"}) {
        SCOPED_TRACE(options);
        RunResult result = run_pixor_binary(std::string("--headless ") + options);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output.rfind("pixor: ", 0), 0u) << result.output;
    }
}

// In-process receptions, answering as a printer unless a case says not.
class AnswersTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        answer_mode = ANSWERS_PRINTER;
    }
    void TearDown() override {
        machine_shutdown();
        answer_mode = ANSWERS_FIXED;
        ProgramTest::TearDown();
    }
    GameBoy *receive_from_gameboy(GameBoyOptions options) {
        GameBoy *raw = nullptr;
        machine_boot(gameboy_config(std::move(options), &raw, false));
        run_reception();
        return raw;
    }
    StreamPeer *receive_stream(std::vector<uint8_t> bytes, std::map<size_t, uint64_t> pauses = {},
                               int64_t lost_pulse = -1) {
        auto peer = std::make_unique<StreamPeer>(std::move(bytes));
        peer->pauses = std::move(pauses);
        peer->lost_pulse = lost_pulse;
        StreamPeer *raw = peer.get();
        MachineConfig config;
        config.peer = std::move(peer);
        machine_boot(std::move(config));
        run_reception();
        return raw;
    }
    std::vector<uint8_t> picture() const { return {outdata, outdata + picture_size}; }
};

// The camera's print, and what else the game does.
GameBoyOptions game(bool wait_done, int corrupt_data = 0, bool compress = false) {
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    options.wait_done = wait_done;
    options.corrupt_data = corrupt_data;
    options.compress = compress;
    return options;
}

// Packets one after the other, and where each packet's answer bytes are.
struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> answer_at; // index of each packet's first answer byte
    void add(uint8_t command, std::vector<uint8_t> data = {}, uint8_t flag = 0, int wrong = 0) {
        std::vector<uint8_t> packet = {
            0x88, 0x33, command, flag, uint8_t(data.size()), uint8_t(data.size() >> 8)};
        packet.insert(packet.end(), data.begin(), data.end());
        uint16_t sum = 0;
        for (size_t i = 2; i < packet.size(); ++i) sum = uint16_t(sum + packet[i]);
        sum = uint16_t(sum + wrong);
        packet.insert(packet.end(), {uint8_t(sum), uint8_t(sum >> 8), 0, 0});
        bytes.insert(bytes.end(), packet.begin(), packet.end());
        answer_at.push_back(bytes.size() - 2);
    }
    // The index of the next packet's first byte, for pauses before it.
    size_t next() const { return bytes.size(); }
};

std::vector<uint8_t> band(uint8_t seed) {
    std::vector<uint8_t> tiles(640);
    for (size_t i = 0; i < tiles.size(); ++i) tiles[i] = uint8_t(i * seed + (i >> 4));
    return tiles;
}

const std::vector<uint8_t> PRINT = {1, 0x00, 0xE4, 0x40};

std::vector<int> statuses(const StreamPeer &peer, const Stream &stream) {
    std::vector<int> result;
    for (size_t at : stream.answer_at) {
        EXPECT_EQ(peer.read.at(at), 0x81) << "packet at " << at;
        result.push_back(peer.read.at(at + 1));
    }
    return result;
}

// The camera's print, the game polling until done: busy for its 144 lines
// and 4 feeds of 16 lines at 20 ms a line, then done; with the fixed
// answers it never is, and the game says so.
TEST_F(AnswersTest, BusyForTheLinesAndFeedsThenDone) {
    GameBoy *gameboy = receive_from_gameboy(game(true));
    std::vector<GameBoy::Answer> answers = gameboy->answers();
    ASSERT_GT(answers.size(), 22u);
    for (const GameBoy::Answer &a : answers) EXPECT_EQ(a.first, 0x81);
    EXPECT_EQ(answers[21].command, 0x02);
    EXPECT_EQ(answers[21].second, 0x08) << "the job's data, not yet printed";
    size_t busy = 0;
    while (22 + busy < answers.size() && answers[22 + busy].second == 0x06) ++busy;
    ASSERT_EQ(answers.size(), 22 + busy + 1);
    EXPECT_EQ(answers.back().second, 0x04);
    // A status poll: 10 bytes of 8 bits at 8192 Hz, 230 us between bytes,
    // 2 ms between packets.
    double poll_seconds = 10 * 8 / 8192.0 + 9 * 230e-6 + 2e-3;
    double busy_seconds = (144 + 4 * 16) * 0.020;
    EXPECT_NEAR(double(busy), busy_seconds / poll_seconds, 2.0);
    EXPECT_EQ(picture(), gameboy_test_picture());

    machine_shutdown();
    answer_mode = ANSWERS_FIXED;
    testing::internal::CaptureStderr();
    GameBoyOptions options = game(true);
    options.max_polls = 5;
    gameboy = receive_from_gameboy(options);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gameboy->answers().size(), 22u + 5u);
    EXPECT_NE(errors.find("the printer never finished"), std::string::npos) << errors;
}

// A wrong checksum is answered with bit 0 and its tiles are dropped; the
// game sends the packet again and it is kept once.
TEST_F(AnswersTest, WrongChecksumIsAnsweredAndTheResentPacketKeptOnce) {
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        GameBoy *gameboy = receive_from_gameboy(game(false, 3, compress));
        std::vector<GameBoy::Answer> answers = gameboy->answers();
        ASSERT_EQ(answers.size(), 23u);
        // Initialise, status, data 1, status, data 2, status, data 3.
        EXPECT_EQ(answers[6].command, 0x04);
        EXPECT_EQ(answers[6].first, 0x81);
        EXPECT_EQ(answers[6].second, 0x08 | 0x01);
        EXPECT_EQ(answers[7].command, 0x04);
        EXPECT_EQ(answers[7].second, 0x08);
        EXPECT_EQ(picture(), gameboy_test_picture());
        machine_shutdown();
    }
}

// Each rule on a stream of its own: what every answer's status reads.
TEST_F(AnswersTest, StatusFollowsThePacketsAndTheLinksRests) {
    const uint64_t MS = 1'000'000;
    struct Case {
        const char *name;
        Stream stream;
        std::map<size_t, uint64_t> pauses;
        std::vector<int> expected;
        size_t picture_bytes;
    };
    std::vector<Case> cases;
    {
        // Break ends the print: no longer busy, nor done.
        Stream s;
        s.add(0x01);
        s.add(0x04, band(3));
        s.add(0x04);
        s.add(0x02, PRINT);
        s.add(0x0F);
        s.add(0x08);
        s.add(0x0F);
        cases.push_back(
            {"break mid-print", s, {}, {0x00, 0x00, 0x08, 0x08, 0x06, 0x06, 0x00}, 640});
    }
    {
        // Initialise mid-job forgets the job, not the tiles; a print then
        // wants the empty data packet of a new job.
        Stream s;
        s.add(0x01);
        s.add(0x04, band(5));
        s.add(0x0F);
        s.add(0x01);
        s.add(0x0F);
        s.add(0x02, PRINT);
        s.add(0x0F);
        cases.push_back(
            {"initialise mid-job", s, {}, {0x00, 0x00, 0x08, 0x08, 0x00, 0x00, 0x00}, 640});
    }
    {
        // Done stays until the link rests for 100 ms after the print ends.
        Stream s;
        s.add(0x01);
        s.add(0x04, band(7));
        s.add(0x04);
        s.add(0x02, PRINT);
        size_t soon = s.next();
        s.add(0x0F);
        s.add(0x0F);
        size_t later = s.next();
        s.add(0x01);
        // Two tile rows: 16 lines, 320 ms busy.
        cases.push_back({"done until the link rests",
                         s,
                         {{soon, 400 * MS}, {later, 150 * MS}},
                         {0x00, 0x00, 0x08, 0x08, 0x04, 0x04, 0x00},
                         640});
    }
    {
        // A data packet's status comes after its field; data with a wrong
        // checksum is not kept.
        Stream s;
        s.add(0x01);
        s.add(0x04, band(9), 0, 1);
        s.add(0x0F);
        s.add(0x04, band(9));
        s.add(0x0F);
        cases.push_back({"wrong checksum", s, {}, {0x00, 0x01, 0x00, 0x00, 0x08}, 640});
    }
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamPeer *peer = receive_stream(c.stream.bytes, c.pauses);
        EXPECT_EQ(statuses(*peer, c.stream), c.expected);
        EXPECT_EQ(size_t(picture_size), c.picture_bytes);
        machine_shutdown();
    }
}

// A lost pulse inside a packet, then 150 ms without one: the printer drops
// the partial packet and answers the next one right; the fixed answers
// keep the stream misframed, as ever.
TEST_F(AnswersTest, LostPulseThenAPauseFramesTheNextPacketAfresh) {
    Stream s;
    s.add(0x0F);
    size_t pause_at = s.next();
    s.add(0x01);
    s.add(0x04, band(11));
    for (uint8_t mode : {ANSWERS_PRINTER, ANSWERS_FIXED}) {
        SCOPED_TRACE(int(mode));
        answer_mode = mode;
        StreamPeer *peer = receive_stream(s.bytes, {{pause_at, 150'000'000}}, 8 * 4 + 2);
        bool framed = peer->read[s.answer_at[1]] == 0x81 && peer->read[s.answer_at[1] + 1] == 0x00;
        EXPECT_EQ(framed, mode == ANSWERS_PRINTER);
        if (mode == ANSWERS_PRINTER) {
            EXPECT_EQ(peer->read[s.answer_at[2]], 0x81);
            EXPECT_EQ(picture(), band(11));
        } else {
            EXPECT_NE(picture(), band(11));
        }
        machine_shutdown();
    }
}

// Compressed packets decode in both modes; a run cut short keeps what
// decoded and is reported once per reception; nothing goes past outdata.
TEST_F(AnswersTest, CompressedPacketsDecodeAndMalformedRunsAreReportedOnce) {
    struct Case {
        const char *name;
        std::vector<std::vector<uint8_t>> fields; // compressed data fields
        std::vector<uint8_t> expected;            // outdata, or its first bytes
        int reports;
    };
    std::vector<uint8_t> long_run;
    for (int i = 0; i < 300; ++i) long_run.insert(long_run.end(), {0xFF, uint8_t(i)});
    std::vector<uint8_t> long_decoded;
    for (int i = 0; i < 300; ++i) long_decoded.insert(long_decoded.end(), 129, uint8_t(i));
    long_decoded.resize(OUTDATA_SIZE);
    const Case cases[] = {
        {"literals and runs", {{0x02, 1, 2, 3, 0x81, 9}}, {1, 2, 3, 9, 9, 9}, 0},
        {"each packet on its own", {{0x01, 1}, {0x80, 7}}, {1, 7, 7}, 1},
        {"run without its byte", {{0x00, 5, 0x85}}, {5}, 1},
        {"literals cut short, twice", {{0x03, 1, 2}, {0x05, 3}}, {1, 2, 3}, 1},
        {"past outdata", {long_run, long_run}, long_decoded, 0},
    };
    for (uint8_t mode : {ANSWERS_PRINTER, ANSWERS_FIXED})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << int(mode));
            answer_mode = mode;
            Stream s;
            for (const auto &field : c.fields) s.add(0x04, field, 1);
            testing::internal::CaptureStderr();
            receive_stream(s.bytes);
            std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(picture(), c.expected);
            size_t reports = 0;
            for (size_t at = errors.find("ends inside a run"); at != std::string::npos;
                 at = errors.find("ends inside a run", at + 1))
                ++reports;
            EXPECT_EQ(reports, size_t(c.reports)) << errors;
            machine_shutdown();
        }
}

} // namespace
