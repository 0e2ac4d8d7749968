// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/window_title.h"

namespace {

// How long a line stays in the title.
constexpr uint32_t LINE_MS = 5000;

} // namespace

bool WindowTitle::line_shown(uint32_t now) const {
    // The signed difference survives the wrap of the 32-bit clock: a line set at 0xFFFFFF00 has
    // line_until 4744, and 4744 - 0xFFFFFF00 is still 5000.
    return has_line && int32_t(line_until - now) > 0;
}

void WindowTitle::message(const std::string &text, uint32_t now) {
    line = text;
    line_is_message = true;
    line_until = now + LINE_MS;
    has_line = true;
}

void WindowTitle::note(const std::string &text, uint32_t now) {
    if (line_shown(now) && line_is_message) return;
    line = text;
    line_is_message = false;
    line_until = now + LINE_MS;
    has_line = true;
}

void WindowTitle::waiting(const std::string &what) {
    // A new wait drops a note at once, but a message keeps the title until its time is up; at()
    // then shows the wait.
    if (!what.empty() && what != wait && has_line && !line_is_message) has_line = false;
    wait = what;
}

std::string WindowTitle::at(uint32_t now) const {
    if (line_shown(now)) return "PIXOR - " + line;
    if (!wait.empty()) return "PIXOR - " + wait;
    return "PIXOR";
}
