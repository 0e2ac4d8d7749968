// SPDX-License-Identifier: GPL-3.0-or-later
// Text that came from outside (a script's line, a capture's bytes) as a
// message shows it, on a terminal or in a window's title: control bytes as
// \xNN, so that no escape sequence reaches the terminal.
#pragma once

#include <string>

// The C0 controls, DEL, the C1 controls (raw or encoded in UTF-8) and bytes
// that are not part of a UTF-8 character, each as \xNN; the rest as it is.
std::string shown_line(const std::string &line);
