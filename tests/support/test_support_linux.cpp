// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' shell: command lines through sh, Xvfb, Debian's python3.
// A Windows test program has no such shell: the tests that use these are
// built on Linux only.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/test_support.h"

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
