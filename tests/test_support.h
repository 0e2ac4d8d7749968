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
// Debian's python3 with its packages (Pillow): not a user's own interpreter.
std::string system_python();
