// SPDX-License-Identifier: GPL-3.0-or-later
// The export palette: the colours that the BMP and PCX exports give to the
// colour indices 0 (lightest) to 3 (darkest). Every other index is black.
#pragma once

#include <cstdint>

constexpr int EXPORT_COLOURS = 4;

// Red, green, blue.
inline constexpr uint8_t export_palette[EXPORT_COLOURS][3] = {
    {0xC0, 0xC0, 0x20},
    {0x80, 0xAC, 0x18},
    {0x46, 0x94, 0x0C},
    {0x00, 0x80, 0x00},
};
