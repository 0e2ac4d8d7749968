// SPDX-License-Identifier: GPL-3.0-or-later
// No X server on Windows: SDL's Windows driver tells of a window that is
// gone as an event, and a desktop does not go away under a program.
#include "machine/host/x11_errors.h"

void x11_errors_install(void (*)(const char *)) {}

bool x11_display_gone() {
    return false;
}
