// SPDX-License-Identifier: GPL-3.0-or-later
#include <SDL.h>
#include <cstdlib>

#include "machine/host/display.h"
#include "machine/host/window.h"

namespace {

bool environment_set(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

bool window_display_available() {
    return environment_set("DISPLAY") || environment_set("WAYLAND_DISPLAY");
}

// x11 for a DISPLAY, wayland for a WAYLAND_DISPLAY its library can find (a
// path, or a name in XDG_RUNTIME_DIR). Asked to connect without
// XDG_RUNTIME_DIR, Wayland's library prints a line of its own on standard
// error: it is not asked.
bool choose_video_drivers(std::string *error) {
    std::string drivers;
    if (environment_set("DISPLAY")) drivers = "x11";
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (wayland != nullptr && *wayland != '\0') {
        if (wayland[0] == '/' || (runtime != nullptr && runtime[0] == '/'))
            drivers += drivers.empty() ? "wayland" : ",wayland";
        else if (drivers.empty())
            *error = std::string("Wayland display '") + wayland +
                     "' cannot be reached: XDG_RUNTIME_DIR is not set";
    }
    if (drivers.empty()) {
        if (error->empty()) *error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

std::string unreachable_display() {
    const char *name = std::getenv(environment_set("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY");
    return std::string("display '") + (name != nullptr ? name : "") + "' cannot be reached";
}
