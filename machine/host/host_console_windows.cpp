// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_console.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

bool handed(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void host_console_attach() {
    bool input = handed(STD_INPUT_HANDLE), output = handed(STD_OUTPUT_HANDLE),
         error = handed(STD_ERROR_HANDLE);
    if (!(input && output && error) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Only the streams nobody redirected go to the console.
        if (!input) std::freopen("CONIN$", "r", stdin);
        if (!output) std::freopen("CONOUT$", "w", stdout);
        if (!error) std::freopen("CONOUT$", "w", stderr);
    }
    // The machine's streams carry bytes, as on Linux: no CR before LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
