// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/state.h"

void ProgramTest::SetUp() {
    char current[4096];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    previous_directory = current;
    char pattern[] = "/tmp/pixor-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    ASSERT_EQ(chdir(directory.c_str()), 0);
    ASSERT_TRUE(allocate_buffers());
}

void ProgramTest::TearDown() {
    release_buffers();
    ASSERT_EQ(chdir(previous_directory.c_str()), 0);
    run_command("rm -rf '" + directory + "'");
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

bool file_exists(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

int run_command(const std::string &command, std::string *output) {
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        if (output != nullptr) output->append(chunk, got);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string system_python() {
    return "/usr/bin/python3";
}

std::string xvfb_run() {
    return "xvfb-run -a -n " + std::to_string(100 + getpid() % 30000);
}

bool have_display_tools() {
    return run_command("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && "
                       "command -v import >/dev/null") == 0;
}

std::string run_under_xvfb(const std::string &script) {
    std::string output;
    run_command("timeout 120 env SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 " +
                    xvfb_run() + " -s '-screen 0 1280x1024x24' bash " + script + " 2>&1",
                &output);
    return output;
}
