// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/signal_hooks.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

// Puts a hook in front of the listed signals and keeps the action each had before. When a signal
// arrives, the handler runs the hook, restores the saved action and raises the signal again, so
// the process ends or carries on as it would have without the hook.
const int HOOKED_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                              SIGSEGV, SIGBUS,  SIGFPE, SIGILL};
struct sigaction saved_actions[NSIG];
bool handled[NSIG];
std::atomic<void (*)()> installed_hook{nullptr};

// The hook, then the signal as it was before.
void on_signal(int signal) {
    int saved_errno = errno;
    if (void (*hook)() = installed_hook.load()) hook();
    sigaction(signal, &saved_actions[signal], nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending and meets the
    // restored action once the handler returns.
    raise(signal);
    errno = saved_errno;
}

} // namespace

void host_hook_ending_signals(void (*hook)()) {
    // Stored before the first handler goes in, so a signal arriving midway finds it.
    installed_hook.store(hook);
    for (int signal : HOOKED_SIGNALS) {
        struct sigaction action {};
        sigaction(signal, nullptr, &saved_actions[signal]);
        handled[signal] = saved_actions[signal].sa_handler != SIG_IGN;
        if (!handled[signal]) continue;
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void host_unhook_ending_signals() {
    for (int signal : HOOKED_SIGNALS) {
        if (!handled[signal]) continue;
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        // An action that someone else installed since is left alone.
        if (current.sa_handler == on_signal) sigaction(signal, &saved_actions[signal], nullptr);
        handled[signal] = false;
    }
    installed_hook.store(nullptr);
}
