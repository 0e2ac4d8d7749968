// SPDX-License-Identifier: GPL-3.0-or-later
// Reception in real time: the Game Boy clocks on the machine's device
// thread at its own rate while the program runs on this one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/run.h"
#include "app/state.h"
#include "machine/core/machine.h"
#include "machine/peers/exec_peer.h"
#include "machine/peers/gameboy.h"
#include "tests/support/gameboy_machine.h"
#include "tests/support/test_support.h"

namespace {

class RealtimeTest : public ProgramTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
};

void expect_camera_answers(const GameBoy &gameboy, size_t packets) {
    auto answers = gameboy.answers();
    ASSERT_EQ(answers.size(), packets);
    for (const auto &answer : answers) {
        SCOPED_TRACE(testing::Message() << "command " << int(answer.command));
        EXPECT_EQ(answer.first, answer.command == 0x04 ? 0x00 : 0x81);
        EXPECT_EQ(answer.second, 0x00);
    }
}

TEST_F(RealtimeTest, CameraPrintsArriveAtTheGameBoysClock) {
    struct Case {
        int prints;
        uint32_t clock_hz;
        uint64_t byte_gap_ns;
    } cases[] = {{1, 8192, 230'000}, {2, 65536, 30'000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock_hz << " Hz");
        GameBoyOptions options;
        options.picture = gameboy_test_picture();
        options.prints = c.prints;
        options.clock_hz = c.clock_hz;
        options.byte_gap_ns = c.byte_gap_ns;
        options.start_delay_ns = 10'000'000;
        options.print_gap_ns = 10'000'000;
        GameBoy *raw = nullptr;
        machine_boot(gameboy_config(options, &raw, true));
        run_reception();
        machine_shutdown();
        std::vector<uint8_t> picture;
        for (int i = 0; i < c.prints; ++i)
            picture.insert(picture.end(), options.picture.begin(), options.picture.end());
        EXPECT_EQ(std::vector<uint8_t>(outdata, outdata + picture_size), picture);
        EXPECT_EQ(std::vector<uint8_t>(indata, indata + stream_length), raw->sent());
        expect_camera_answers(*raw, size_t(22 * c.prints));
    }
}

// The program's thread runs the Game Boy's edges while it waits, a slice
// ahead of the host's clock at most: the reception keeps the Game Boy's
// pace, it does not run at virtual time's speed.
TEST_F(RealtimeTest, MachineTimeRunsNoFurtherAheadOfTheHostThanASlice) {
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    options.picture.resize(1280); // two data packets: 1.7 s
    options.start_delay_ns = 10'000'000;
    MachineConfig config;
    config.realtime = true;
    config.peer = std::make_unique<GameBoy>(options);
    auto boot = std::chrono::steady_clock::now();
    machine_boot(std::move(config));
    std::atomic<bool> received{false};
    std::vector<std::pair<uint64_t, uint64_t>> samples; // host, machine (ns)
    std::thread observer([&] {
        while (!received.load()) {
            uint64_t machine = machine_time();
            auto host = std::chrono::steady_clock::now() - boot;
            samples.push_back({uint64_t(std::chrono::nanoseconds(host).count()), machine});
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    run_reception();
    received = true;
    observer.join();
    machine_shutdown();
    ASSERT_EQ(std::vector<uint8_t>(outdata, outdata + picture_size), options.picture);
    ASSERT_GT(samples.size(), 100u);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sample " << i << " at " << samples[i].first << " ns");
        EXPECT_LE(samples[i].second, samples[i].first + 20'000'000);
    }
}

TEST_F(RealtimeTest, ExternalPeerSetsThePace) {
    std::string error;
    MachineConfig config;
    config.realtime = true;
    config.peer = ExecPeer::start(system_python() + " " + PIXOR_HELPERS + "/exec_gameboy.py report",
                                  true, &error);
    ASSERT_NE(config.peer, nullptr) << error;
    machine_boot(std::move(config));
    run_reception();
    machine_shutdown();
    EXPECT_EQ(stream_length, 694);
    ASSERT_EQ(picture_size, 640);
    EXPECT_TRUE(std::equal(outdata, outdata + 640, indata + 16));
}

} // namespace
