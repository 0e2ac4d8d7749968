// SPDX-License-Identifier: GPL-3.0-or-later
// The printer's side of a reception.
#pragma once

#include <cstdint>

// Runs until the space bar: samples become bytes in indata, packets are
// answered, tile data goes to outdata and, with bit 0 of live set, to the
// picture view as it comes.
void receive_picture(uint8_t live);
