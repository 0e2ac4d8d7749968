// The mouse hardware, as it reports to the driver (machine/mouse_driver.h
// is the program's side).
#pragma once

#include <cstdint>

#include "machine/pc/hands.h"
#include "machine/pc/scanout.h"

void mouse_driver_reset();
void mouse_host_wake(); // a poller sleeping for want of news looks again
void mouse_driver_pointer(PointerState *pointer);
