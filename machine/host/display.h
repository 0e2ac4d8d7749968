// SPDX-License-Identifier: GPL-3.0-or-later
// What the window needs of this OS's displays (display_linux.cpp,
// display_windows.cpp).
#pragma once

#include <string>

// Tells SDL which of its video drivers to try here; false, with the reason,
// when none can reach a display.
bool choose_video_drivers(std::string *error);
// The reason when SDL's video reaches no display after choose_video_drivers.
std::string unreachable_display();
