// SPDX-License-Identifier: GPL-3.0-or-later
// On Windows a crash is an exception nobody handled: the restorers run in
// the filter, then the filter there was (Windows' own report by default).
#include "common/fatal_signals.h"
#include "common/fatal_signals_parts.h"

#include <windows.h>

namespace {

LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;

LONG WINAPI on_crash(EXCEPTION_POINTERS *exception) {
    run_restorers();
    return previous != nullptr ? previous(exception) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void install_fatal_handlers() {
    previous = SetUnhandledExceptionFilter(on_crash);
}
