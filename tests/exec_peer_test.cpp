// SPDX-License-Identifier: GPL-3.0-or-later
// The external program on the cable, and the machine's options.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/run.h"
#include "app/state.h"
#include "machine/core/machine.h"
#include "machine/peers/exec_peer.h"
#include "tests/support/exec_report.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace {

const std::string HELPER = std::string(PIXOR_HELPERS) + "/exec_gameboy.py";

// receive_from_helper runs one whole exchange inside the test process. The test then compares the
// helper's own account in report with the globals that reception filled: indata and stream_length
// for the raw bytes, outdata and picture_size for the picture.
class ExecPeerTest : public ProgramTest {
  protected:
    void TearDown() override {
        // This also runs after tests that never booted a machine or have already shut it down, so
        // machine_shutdown has to accept being called with none running.
        machine_shutdown();
        ProgramTest::TearDown();
    }
    void receive_from_helper(const std::string &arguments) {
        std::string error;
        MachineConfig config;
        config.peer =
            ExecPeer::start(system_python() + " " + HELPER + " report " + arguments, false, &error);
        // A failed ASSERT returns from this function but not from the calling test, which goes on
        // to its own checks.
        ASSERT_NE(config.peer, nullptr) << error;
        machine_boot(std::move(config));
        run_reception();
        machine_shutdown();
        report = read_report("report");
    }
    HelperReport report;
};

TEST_F(ExecPeerTest, PrintArrivesAndEveryAnswerIsRight) {
    for (const char *arguments : {"", "garbage"}) {
        SCOPED_TRACE(arguments);
        receive_from_helper(arguments);
        // The answer offsets below give the packet ends, so the packets are 10, 650, 10, 10 and 14
        // bytes long: 694 in total.
        ASSERT_EQ(report.sent.size(), 694u);
        EXPECT_EQ(std::vector<uint8_t>(indata, indata + stream_length), report.sent);
        ASSERT_EQ(picture_size, 640);
        // The picture starts after the 10 bytes of the first packet and the 6 that lead the data
        // packet. Its 640 bytes are 40 tiles of 16 bytes, two rows of 20.
        EXPECT_TRUE(std::equal(outdata, outdata + 640, report.sent.begin() + 16));
        // The answer bytes: the last two of each packet.
        struct Answer {
            size_t last;
            uint8_t first, second;
        } answers[] = {{9, 0x81, 0x00},
                       {659, 0x00, 0x00},
                       {669, 0x81, 0x00},
                       {679, 0x00, 0x00},
                       {693, 0x81, 0x00}};
        for (const Answer &answer : answers) {
            EXPECT_EQ(byte_read(report, answer.last - 1), answer.first) << answer.last;
            EXPECT_EQ(byte_read(report, answer.last), answer.second) << answer.last;
        }
    }
}

TEST_F(ExecPeerTest, PeerStoppingMidPacketEndsOnlyItsOwnPulses) {
    receive_from_helper("stop=300");
    ASSERT_EQ(report.sent.size(), 300u);
    EXPECT_EQ(report.levels.size(), 300u * 8 + 3);
    // Every whole byte arrived; the three lone bits never make one.
    EXPECT_EQ(stream_length, 300);
    EXPECT_EQ(std::vector<uint8_t>(indata, indata + 300), report.sent);
    // The data packet never ends, yet what came after the 16 leading bytes still counts as
    // picture: 284 bytes.
    EXPECT_EQ(picture_size, 300 - 16);
}

TEST_F(ExecPeerTest, CommandsThatCannotStartSayWhy) {
    std::string error;
    EXPECT_EQ(ExecPeer::start("/nonexistent/peer", false, &error), nullptr);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_EQ(ExecPeer::start("   ", false, &error), nullptr);
    EXPECT_EQ(error, "no command given");
}

TEST_F(ExecPeerTest, BadLinkValuesGetOneLineAndAFailingStatus) {
    const char *bad[] = {
        "--link bogus",
        "--link exec:/nonexistent/peer",
        "--link exec:",
        "--link gameboy:clock=0",
        "--link gameboy:picture=/nonexistent.bin",
        "--link",
        "--script /nonexistent.txt",
        "--frobnicate",
    };
    for (const char *options : bad) {
        SCOPED_TRACE(options);
        RunResult result = run_pixor_binary(std::string("--headless ") + options);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test.
        EXPECT_EQ(result.output.rfind("pixor: ", 0), 0u) << result.output;
    }
}

// The whole program receives from each peer: SAVE stores the picture's
// size in the album, and the link dump shows every byte that came.
TEST_F(ExecPeerTest, WholeProgramReceivesFromEachPeer) {
    // One print is 5760 picture bytes (360 tiles of 16) among 5984 on the cable; two prints double
    // both numbers. The stopped helper gives 300 bytes, of which 284 are picture.
    struct Case {
        std::string options;
        int picture_bytes;
        int stream_bytes;
    } cases[] = {
        {"", 5760, 5984},
        {"--link gameboy:prints=2", 11520, 11968},
        {"--link 'exec:" + system_python() + " " + HELPER + " report stop=300'", 284, 300},
        {"--link none", 0, 0},
    };
    copy_background();
    write_blank_album();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        ProgramRun run = run_program("click 280 47\nwait prints\nkey tap space\nwait 20\n"
                                     "click 280 81\nclick 20 61\nclick 280 98\nclick 280 64\n",
                                     c.options);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.console, "Thanks for using PIXOR V1.3\n");
        std::vector<uint8_t> album = read_file("ALBUM.DAT");
        ASSERT_EQ(album.size(), 602u);
        // The size is stored low byte first: 5760 is 0x1680, so album[2] is 0x80 and album[3] is
        // 0x16.
        EXPECT_EQ(album[2] | album[3] << 8, c.picture_bytes);
        std::istringstream dump(text_of(read_file("Data.out")));
        int byte_lines = 0;
        // Lines that show a byte are told from the rest of the dump by spaces in columns 3 and 12.
        // The length is tested first so that line[12] exists.
        for (std::string line; std::getline(dump, line);)
            if (line.size() > 12 && line[3] == ' ' && line[12] == ' ') ++byte_lines;
        EXPECT_EQ(byte_lines, c.stream_bytes);
    }
}

} // namespace
