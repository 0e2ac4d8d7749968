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
// Debian's python3 with its packages (Pillow): not a user's own interpreter.
std::string system_python();
