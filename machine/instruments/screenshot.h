// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots: the screen as the monitor shows it (machine/pc/scanout.h),
// pointer included, as an 8-bit RGB PNG that replaces the file whole.
#pragma once

#include <string>

// False, with the reason on the user's messages, when it was not written.
bool save_screenshot(const std::string &path);
