// SPDX-License-Identifier: GPL-3.0-or-later
// The annotated text dump of the raw link bytes of the last reception.
#pragma once

#include <cstdint>

// Writes the first count bytes of indata to "Data.out" in the current
// directory, one line per byte, cut into packet phases by a phase machine of
// its own. At most the 32000 bytes indata holds are written. The file is
// replaced whole: when it cannot be created or written, the reason goes to
// the console's error stream and an earlier "Data.out" stays as it was.
void dump_stream(uint16_t count);

// Writes byte into text[0] to text[7] as '0' and '1' characters, bit 7 first.
// Writes exactly eight characters and no terminator.
void format_bits(uint8_t byte, char *text);
