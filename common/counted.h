// SPDX-License-Identifier: GPL-3.0-or-later
// A count and its noun as the lines for the user say them: "1 picture",
// "3 pictures", "0 frames".
#pragma once

#include <string>

// The plural is the noun and "s" unless given.
inline std::string counted(long long count, const char *noun, const char *plural = nullptr) {
    std::string text = std::to_string(count) + " ";
    if (count == 1) return text + noun;
    return plural != nullptr ? text + plural : text + noun + "s";
}
