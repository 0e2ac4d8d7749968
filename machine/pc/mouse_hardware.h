// The mouse hardware, as it reports to the driver (machine/mouse_driver.h
// is the program's side).
#pragma once

#include <cstdint>

#include "machine/pc/scanout.h"

void mouse_driver_reset();
void mouse_host_move(int x, int y); // driver units, clamped to 0-639, 0-199
void mouse_host_buttons(uint16_t buttons);
uint16_t mouse_host_buttons_held();
void mouse_host_wake(); // a poller sleeping for want of news looks again
void mouse_driver_pointer(PointerState *pointer);
