// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fixtures for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Runs each test in a fresh empty current directory (every file of the
// program lives there) with the five buffers obtained; both are undone
// afterwards.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string directory;

  private:
    std::string previous_directory;
};

// True in a build under AddressSanitizer or ThreadSanitizer, whose runtime
// takes memory of its own (and reserves address space without bound).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
constexpr bool SANITIZED = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool SANITIZED = false;
#endif

std::vector<uint8_t> read_file(const std::string &path);
void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
bool file_exists(const std::string &path);
// Runs a shell command line; returns its exit status and its standard output.
int run_command(const std::string &command, std::string *output = nullptr);
// xvfb-run with a display of this process's own to start looking from:
// two test processes that look from the same number at once may both take
// it, and one then runs on the other's server.
std::string xvfb_run();
// True when xvfb-run, xdotool and ImageMagick are there for window tests.
bool have_display_tools();
// Runs `bash SCRIPT` under its own Xvfb (1280 x 1024) for at most 120 s,
// with SDL's software renderer on a plain X framebuffer: no GL driver is
// loaded, whose threads ThreadSanitizer cannot see into. Returns what the
// script printed, errors included.
std::string run_under_xvfb(const std::string &script);
// For those scripts: `press X Y` clicks the left button at window pixel
// (X, Y) of $window; and what runs PIXOR there starts with
// WINDOW_PIXOR_ENVIRONMENT (the host's X11 libraries keep memory past the
// exit: no leak check).
inline const std::string WINDOW_PRESS =
    "press() {\n"
    "    xdotool mousemove --window $window $1 $2; sleep 0.2\n"
    "    xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3\n"
    "}\n";
// `title TEXT`: waits until $window's title is TEXT, 10 s at most, then
// prints "title: " and the title as it is.
inline const std::string WINDOW_TITLE =
    "title() {\n"
    "    for i in $(seq 100); do\n"
    "        [ \"$(xdotool getwindowname $window)\" = \"$1\" ] && break; sleep 0.1\n"
    "    done\n"
    "    echo title: $(xdotool getwindowname $window)\n"
    "}\n";
inline const std::string WINDOW_PIXOR_ENVIRONMENT =
    "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
// Debian's python3 with its packages (Pillow): not a user's own interpreter.
std::string system_python();
