// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fatal_signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace {

const int FATAL_SIGNALS[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction previous[std::size(FATAL_SIGNALS)];
constexpr int RESTORERS = 4;
std::atomic<void (*)()> restorers[RESTORERS];
static_assert(std::atomic<void (*)()>::is_always_lock_free);

void restore_all() {
    for (auto &restore : restorers)
        if (void (*function)() = restore.load()) function();
}

void on_fatal_signal(int signal) {
    restore_all();
    // The action there was before (the default, or a sanitizer's) runs once
    // this handler returns.
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        if (FATAL_SIGNALS[i] == signal) sigaction(signal, &previous[i], nullptr);
    std::raise(signal);
}

} // namespace

void restore_at_fatal_signal(void (*restore)()) {
    static bool installed = false;
    for (auto &slot : restorers) {
        if (slot.load() == restore) return;
        void (*empty)() = nullptr;
        if (slot.compare_exchange_strong(empty, restore)) break;
    }
    if (installed) return;
    installed = true;
    std::atexit(restore_all);
    struct sigaction action = {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    // A signal the parent ignores stays ignored.
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i) {
        sigaction(FATAL_SIGNALS[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) sigaction(FATAL_SIGNALS[i], &action, nullptr);
    }
}
