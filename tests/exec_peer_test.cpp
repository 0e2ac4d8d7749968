// The external program on the cable, and the machine's options.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/run.h"
#include "app/state.h"
#include "machine/backend.h"
#include "machine/exec_peer.h"
#include "tests/test_support.h"

namespace {

const std::string HELPER = std::string(PIXOR_HELPERS) + "/exec_gameboy.py";

struct HelperReport {
    std::vector<uint8_t> sent;
    std::string levels; // the answer after every pulse
};

HelperReport read_report(const std::string &path) {
    std::ifstream file(path);
    HelperReport report;
    std::string line;
    std::getline(file, line);
    std::istringstream bytes(line);
    std::string hex;
    while (bytes >> hex) report.sent.push_back(uint8_t(std::stoi(hex, nullptr, 16)));
    std::getline(file, report.levels);
    return report;
}

// What the Game Boy reads during byte `index`: at each pulse, the level
// answered after the one before (the port starts at 0).
uint8_t byte_read(const HelperReport &report, size_t index) {
    uint8_t byte = 0;
    for (size_t pulse = index * 8; pulse < index * 8 + 8; ++pulse)
        byte = uint8_t(byte << 1 | (pulse > 0 && report.levels.at(pulse - 1) == '1'));
    return byte;
}

class ExecPeerTest : public ProgramTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
    void receive_from_helper(const std::string &arguments) {
        std::string error;
        MachineConfig config;
        config.peer =
            ExecPeer::start(system_python() + " " + HELPER + " report " + arguments, false, &error);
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
        ASSERT_EQ(report.sent.size(), 694u);
        EXPECT_EQ(std::vector<uint8_t>(indata, indata + stream_length), report.sent);
        ASSERT_EQ(picture_size, 640);
        EXPECT_TRUE(std::equal(outdata, outdata + 640, report.sent.begin() + 16));
        // The answer bytes: the last two of each packet.
        struct Answer {
            size_t last;
            uint8_t first, second;
        } answers[] = {{9, 0x81, 0x00}, {659, 0x00, 0x00}, {669, 0x81, 0x00},
                       {679, 0x00, 0x00}, {693, 0x81, 0x00}};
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
    EXPECT_EQ(picture_size, 300 - 16);
}

TEST_F(ExecPeerTest, CommandsThatCannotStartSayWhy) {
    std::string error;
    EXPECT_EQ(ExecPeer::start("/nonexistent/peer", false, &error), nullptr);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_EQ(ExecPeer::start("   ", false, &error), nullptr);
    EXPECT_EQ(error, "no command given");
}

// The whole program's answer to its options: exit status and what it says.
struct RunResult {
    int status;
    std::string output;
};

RunResult run_pixor_binary(const std::string &options) {
    RunResult result;
    result.status = run_command(std::string(PIXOR_BINARY) + " " + options + " 2>&1 </dev/null",
                                &result.output);
    return result;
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
        EXPECT_EQ(result.output.rfind("pixor: ", 0), 0u) << result.output;
    }
}

TEST_F(ExecPeerTest, WholeProgramReceivesFromEachPeer) {
    struct Case {
        std::string options;
        std::string received;
    } cases[] = {
        {"", "Received 5984 bytes: a picture of 5760 bytes"},
        {"--link gameboy:prints=2", "Received 11968 bytes: a picture of 11520 bytes"},
        {"--link 'exec:" + system_python() + " " + HELPER + " report stop=300'",
         "Received 300 bytes: a picture of 284 bytes"},
        {"--link none", "Received 0 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        RunResult result = run_pixor_binary("--headless " + c.options);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find(c.received), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("Thanks for using PIXOR V1.3"), std::string::npos);
    }
}

} // namespace
