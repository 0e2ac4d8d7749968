// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/signal_hooks.h"

#include <atomic>
#include <windows.h>

namespace {

// Runs one hook from two places, the console control handler and the unhandled exception filter,
// then passes the event or crash on. The hook is atomic because Windows delivers console events on
// a separate thread.
std::atomic<void (*)()> installed_hook{nullptr};
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

void run_hook() {
    if (void (*hook)() = installed_hook.load()) hook();
}

// Handlers added last run first: the hook, then the others.
BOOL WINAPI on_console_event(DWORD) {
    run_hook();
    // FALSE means not handled, so the next handler gets the event.
    return FALSE;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS *exception) {
    run_hook();
    return previous_filter != nullptr ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void host_hook_ending_signals(void (*hook)()) {
    installed_hook.store(hook);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    previous_filter = SetUnhandledExceptionFilter(on_crash);
}

void host_unhook_ending_signals() {
    SetConsoleCtrlHandler(on_console_event, FALSE);
    // The hook pointer is cleared only after both callers are detached.
    SetUnhandledExceptionFilter(previous_filter);
    installed_hook.store(nullptr);
}
