// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fatal_signals.h"
#include "common/fatal_signals_parts.h"

#include <csignal>
#include <iterator>

namespace {

const int FATAL_SIGNALS[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction previous[std::size(FATAL_SIGNALS)];

void on_fatal_signal(int signal) {
    run_restorers();
    // The action there was before (the default, or a sanitizer's) runs once
    // this handler returns.
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        if (FATAL_SIGNALS[i] == signal) sigaction(signal, &previous[i], nullptr);
    std::raise(signal);
}

} // namespace

void install_fatal_handlers() {
    struct sigaction action = {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    // A signal the parent ignores stays ignored.
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i) {
        sigaction(FATAL_SIGNALS[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) sigaction(FATAL_SIGNALS[i], &action, nullptr);
    }
}
