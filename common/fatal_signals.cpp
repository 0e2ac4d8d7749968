// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fatal_signals.h"
#include "common/fatal_signals_parts.h"

#include <atomic>
#include <cstdlib>

namespace {

// Up to four functions are held in lock-free slots, which a signal handler can read without
// waiting on a lock. They run in slot order at a normal exit or from the handlers that the first
// registration installs.
constexpr int RESTORERS = 4;
std::atomic<void (*)()> restorers[RESTORERS];
static_assert(std::atomic<void (*)()>::is_always_lock_free);

} // namespace

void run_restorers() {
    for (auto &restore : restorers)
        if (void (*function)() = restore.load()) function();
}

void restore_at_fatal_signal(void (*restore)()) {
    static bool installed = false;
    for (auto &slot : restorers) {
        if (slot.load() == restore) return;
        void (*empty)() = nullptr;
        if (slot.compare_exchange_strong(empty, restore)) break;
    }
    if (installed) return;
    installed = true;
    std::atexit(run_restorers);
    install_fatal_handlers();
}
