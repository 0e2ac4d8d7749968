// SPDX-License-Identifier: GPL-3.0-or-later
#include <SDL.h>

#include "machine/host/display.h"
#include "machine/host/window.h"

// A Windows session always has its desktop.
bool window_display_available() {
    return true;
}

// SDL's own Windows driver: nothing to choose (DISPLAY, which Wine's
// programs may see, names no display of Windows').
bool choose_video_drivers(std::string *) {
    return true;
}

std::string unreachable_display() {
    return std::string("the desktop cannot be reached: ") + SDL_GetError();
}
