// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests on the stand-in printer board share: a test directory
// with the board's device in it, and what the board took.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

#include "tests/support/stand_in_board.h"
#include "tests/support/stand_in_printer_board.h"
#include "tests/support/test_support.h"

class PrinterBoardTest : public ProgramTest {
  protected:
    std::string device() const { return directory + "/ttyBOARD"; }
    StandInPrinterOptions options() const {
        StandInPrinterOptions options;
        options.link_path = device();
        return options;
    }
};

// No breach, no band left to lapse.
inline void expect_clean(const StandInPrinterBoard &board) {
    std::vector<std::string> breaches = board.breaches();
    EXPECT_TRUE(breaches.empty()) << breaches[0];
    EXPECT_EQ(board.lapsed_bands(), 0);
}

// The pictures of the prints one after the other, as one stretch of paper.
inline std::vector<uint8_t> printed_colours(const std::vector<StandInPrint> &prints) {
    std::vector<uint8_t> colours;
    for (const StandInPrint &print : prints)
        colours.insert(colours.end(), print.colours.begin(), print.colours.end());
    return colours;
}

// A command run in the background in the test's directory (its streams
// redirected by the caller), sent a signal once ready() holds.
struct SignalledRun {
    bool signalled = false; // ready() held
    int status = -1;        // as the shell saw it: 128 + N for signal N
    double seconds = -1;    // from the signal to the end
};

inline SignalledRun run_and_signal(const std::string &command, int signal,
                                   const std::function<bool()> &ready) {
    SignalledRun run;
    unlink("pid.txt");
    std::thread shell([&run, &command] {
        run.status = run_command(command + " </dev/null & echo $! >pid.txt; wait $!");
    });
    run.signalled = ready();
    pid_t pid = 0;
    for (int look = 0; look < 500 && pid <= 0; ++look) {
        std::ifstream("pid.txt") >> pid;
        if (pid <= 0) usleep(10'000);
    }
    auto sent = std::chrono::steady_clock::now();
    // Not ready: ended all the same, so that the test goes on.
    if (pid > 0) kill(pid, run.signalled ? signal : SIGKILL);
    shell.join();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    return run;
}

// The wrong kind of board: a printer-emulator board writing the camera's
// session, started and left plugged in.
inline std::unique_ptr<StandInBoard> started_capture_board() {
    StandInBoardOptions options;
    options.lines = capture_lines(PIXOR_FIXTURES "/captures/game-boy-camera.txt");
    options.stay = true;
    auto board = std::make_unique<StandInBoard>(options);
    board->start();
    return board;
}

// How long a call takes, in seconds.
inline double seconds_of(const std::function<void()> &call) {
    auto began = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}
