// SPDX-License-Identifier: GPL-3.0-or-later
// The stand-in boards as a program of their own, for the tests of a program
// that cannot have them inside it (the Windows build under Wine, whose COM
// port is a link in its prefix to the board's pseudo terminal):
//   stand_in_serve capture FILE LINK CLOCK_HZ GAP_US
//     a printer-emulator board saying the capture FILE's lines, once its
//     reader has set the port to 115200 baud, then pulled out;
//   stand_in_serve printer LINK BAUD REPORT
//     a USB printer board at BAUD until SIGTERM, then REPORT: each print's
//     settings and picture, how often the port was opened (a reset by
//     opening it again counts), each breach of the protocol.
// LINK, a symbolic link to the terminal, is there once "ready" is printed.
#include <asm/termbits.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/support/stand_in_board.h"
#include "tests/support/stand_in_printer_board.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: stand_in_serve capture FILE LINK CLOCK_HZ GAP_US\n"
                         "       stand_in_serve printer LINK BAUD REPORT\n");
    return 2;
}

int capture(const std::string &file, const std::string &link, uint32_t clock_hz, uint64_t gap_us) {
    StandInBoardOptions options;
    options.lines = capture_lines(file);
    options.link_hz = clock_hz;
    options.byte_gap_ns = gap_us * 1000;
    StandInBoard board(options);
    unlink(link.c_str());
    if (symlink(board.path().c_str(), link.c_str()) != 0) {
        std::perror(link.c_str());
        return 1;
    }
    // The session begins once its reader has the port (as a board resets
    // when it is opened): up to a minute for a slow start. Opened before
    // the reader makes the terminal exclusive.
    int fd = open(board.path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int waited = 0; waited < 60'000; waited += 5) {
        termios2 settings{};
        if (ioctl(fd, TCGETS2, &settings) == 0 && settings.c_ospeed == options.baud) break;
        usleep(5000);
    }
    close(fd);
    board.start();
    board.wait();
    unlink(link.c_str());
    return 0;
}

int printer(const std::string &link, uint32_t baud, const std::string &report) {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    StandInPrinterOptions options;
    options.link_path = link;
    options.baud = baud;
    StandInPrinterBoard board(options);
    std::printf("ready\n");
    std::fflush(stdout);
    int signal_number = 0;
    sigwait(&ending, &signal_number);
    std::ofstream out(report);
    for (const StandInPrint &print : board.prints()) {
        char settings[96];
        std::snprintf(settings, sizeof settings,
                      "print: %d lines, margins %02X, palette %02X, intensity %d\n", print.lines,
                      unsigned(print.margins), unsigned(print.palette), int(print.intensity));
        out << settings;
        for (size_t at = 0; at < print.colours.size(); ++at)
            out << char('0' + print.colours[at]) << ((at + 1) % 160 == 0 ? "\n" : "");
    }
    out << "opened " << board.openings() << " times\n";
    for (const std::string &breach : board.breaches()) out << "breach: " << breach << "\n";
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "capture" && argc == 6)
        return capture(argv[2], argv[3], uint32_t(std::atol(argv[4])),
                       uint64_t(std::atoll(argv[5])));
    if (mode == "printer" && argc == 5)
        return printer(argv[2], uint32_t(std::atol(argv[3])), argv[4]);
    return usage();
}
