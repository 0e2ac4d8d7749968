// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>

#include "machine/host/window.h"

bool window_display_available() {
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}
