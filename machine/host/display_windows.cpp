// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/window.h"

// A Windows session always has its desktop.
bool window_display_available() {
    return true;
}
