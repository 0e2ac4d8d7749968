// SPDX-License-Identifier: GPL-3.0-or-later
// A program for the host's child process tests. With no argument it hands
// its input back as it comes, until its end; with "stubborn" it reads
// nothing, ignores the polite ways to end (SIGTERM, Ctrl+Break), says
// "deaf" once it does, and sleeps.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "stubborn") == 0) {
        std::signal(SIGTERM, SIG_IGN);
#ifdef SIGBREAK
        std::signal(SIGBREAK, SIG_IGN);
#endif
        std::fputs("deaf", stdout);
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (int c; (c = std::getchar()) != EOF;) std::putchar(c);
    return 0;
}
