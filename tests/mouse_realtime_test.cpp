// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver in real time: a polling loop sleeps while nothing
// happens, and the mouse's next report wakes it at once.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

#include "machine/core/machine.h"
#include "machine/mouse_driver.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/power.h"
#include "machine/video.h"
#include "tests/support/host_load.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

class MouseRealtimeTest : public ProgramTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
};

TEST_F(MouseRealtimeTest, PollingWithoutPauseCostsLittleAndAPressIsSeenAtOnce) {
    MachineConfig config;
    config.realtime = true;
    config.press_space_when_quiet = false;
    machine_boot(std::move(config));
    std::atomic<int64_t> pressed_at{0};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        pressed_at = Clock::now().time_since_epoch().count();
        mouse_host_buttons(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mouse_host_buttons(0);
    });
    auto start = Clock::now();
    double cpu_start = process_cpu_seconds();
    double cpu_idle = 0;
    int64_t seen_at = 0;
    while (Clock::now() - start < std::chrono::milliseconds(1000)) {
        uint16_t buttons;
        int16_t x, y;
        mouse_driver_get_position(&buttons, &x, &y);
        if (cpu_idle == 0 && Clock::now() - start > std::chrono::milliseconds(500))
            cpu_idle = process_cpu_seconds() - cpu_start;
        if ((buttons & 1) && seen_at == 0) seen_at = Clock::now().time_since_epoch().count();
    }
    user.join();
    // Half a second of polling with nothing happening: a spinning loop
    // would take all of it.
    EXPECT_LT(cpu_idle, 0.05) << cpu_idle;
    ASSERT_NE(seen_at, 0);
    EXPECT_LT(std::chrono::nanoseconds(seen_at - pressed_at.load()), std::chrono::milliseconds(10));
}

TEST_F(MouseRealtimeTest, AScriptRunsOnTheDeviceThreadInRealTime) {
    MachineConfig config;
    config.realtime = true;
    std::string error;
    ASSERT_TRUE(
        parse_script("click 100 50\nwait 30\nscreenshot shot.png\n", "s", &config.steps, &error));
    config.scripted = true;
    machine_boot(std::move(config));
    bios_set_video_mode(VIDEO_MODE_13H);
    mouse_driver_show_pointer();
    bool pressed = false;
    auto start = Clock::now();
    while (!close_requested() && Clock::now() - start < std::chrono::seconds(10)) {
        uint16_t buttons;
        int16_t x, y;
        mouse_driver_get_position(&buttons, &x, &y);
        if (buttons & 1) pressed = pressed || (x == 200 && y == 50);
    }
    EXPECT_TRUE(close_requested());
    EXPECT_TRUE(pressed);
    std::vector<uint8_t> png = read_file("shot.png");
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(png.size(), 8u);
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// SIGTERM while the program polls a mouse that has been still: the poll
// that first sees the signal closes the run, without waiting on the
// driver's own lock (in a child process, so that a hang is seen as one).
TEST_F(MouseRealtimeTest, AnEndingSignalSeenByAnIdlePollClosesTheRun) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MachineConfig config;
        config.realtime = true;
        config.press_space_when_quiet = false;
        machine_boot(std::move(config));
        std::raise(SIGTERM);
        for (int i = 0; i < 200; ++i) {
            uint16_t buttons;
            int16_t x, y;
            mouse_driver_get_position(&buttons, &x, &y);
        }
        bool closed = close_requested();
        machine_shutdown();
        std::_Exit(closed ? 0 : 1);
    }
    int status = 0;
    auto start = Clock::now();
    while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the poll hung";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
