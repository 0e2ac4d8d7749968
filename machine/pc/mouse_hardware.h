// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse hardware, as it reports to the driver (machine/mouse_driver.h
// is the program's side).
#pragma once

#include <cstdint>

#include "machine/pc/hands.h"

void mouse_driver_reset();
void mouse_host_wake(); // a poller sleeping for want of news looks again
// The pointer as the scan-out lays it over the screen (machine/pc/scanout.h).
struct PointerState;
void mouse_driver_pointer(PointerState *pointer);
