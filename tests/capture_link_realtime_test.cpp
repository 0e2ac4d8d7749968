// SPDX-License-Identifier: GPL-3.0-or-later
// A board read live through --link capture: each data packet's tiles are
// in the picture (and so in the live view) before the board has written
// the next data packet: no more than one packet behind the Game Boy.
#include <atomic>
#include <thread>
#include <unistd.h>

#include "app/run.h"
#include "app/state.h"
#include "machine/core/machine.h"
#include "machine/host/host_clock.h"
#include "machine/peers/peer_drivers.h"
#include "tests/support/stand_in_board.h"
#include "tests/support/test_support.h"

namespace {

// The picture's size as the program's handler leaves it, read from another
// thread while it runs: a sample, which the race detector need not watch.
__attribute__((no_sanitize("thread"))) int picture_size_now() {
    return *static_cast<volatile int16_t *>(&picture_size);
}

class CaptureLinkRealtimeTest : public ProgramTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
};

TEST_F(CaptureLinkRealtimeTest, EachPacketsTilesComeBeforeTheNextPacket) {
    StandInBoardOptions options;
    options.lines = capture_lines(std::string(PIXOR_FIXTURES) + "/captures/game-boy-camera.txt");
    options.link_hz = 4 * 8192;
    options.byte_gap_ns = 60'000;
    options.reset_ns = 0;
    StandInBoard board(options);
    std::vector<size_t> data_lines; // indices into the lines written
    for (size_t n = 0; n < options.lines.size(); ++n)
        if (options.lines[n].rfind("88 33 04", 0) == 0 && options.lines[n].size() > 40)
            data_lines.push_back(n);
    ASSERT_EQ(data_lines.size(), 9u);

    PeerFailure failure;
    MachineConfig config;
    config.realtime = true;
    config.quiet_press_delay_ns = 100'000'000;
    config.peer = CAPTURE_DRIVER.open(board.path() + ",clock=32768,gap=60", true, &failure);
    ASSERT_TRUE(config.peer) << failure.line;
    machine_boot(std::move(config));
    // The picture's size as it grows, with the host's time.
    std::vector<std::pair<uint64_t, int>> sizes;
    std::atomic<bool> done{false};
    std::thread watch([&] {
        while (!wire_listening()) usleep(1000);
        board.start();
        while (!done) {
            sizes.emplace_back(host_clock_ns(), picture_size_now());
            usleep(1000);
        }
    });
    run_reception();
    done = true;
    watch.join();
    board.wait();
    std::vector<uint64_t> ends = board.line_ends();
    // The banner's lines come first.
    size_t banner = ends.size() - options.lines.size();
    for (size_t k = 0; k + 1 < data_lines.size(); ++k) {
        SCOPED_TRACE(k);
        uint64_t next_written = ends[banner + data_lines[k + 1]];
        int wanted = int(k + 1) * 640;
        uint64_t shown = UINT64_MAX;
        for (const auto &[when, size] : sizes)
            if (size >= wanted) {
                shown = when;
                break;
            }
        EXPECT_LE(shown, next_written);
    }
    EXPECT_EQ(picture_size, 5760);
}

} // namespace
