// SPDX-License-Identifier: GPL-3.0-or-later
// The timer chip as the machine drives it (machine/timer.h is the
// program's side).
#pragma once

#include <cstdint>

#include "machine/pc/machine_time.h"
#include "machine/timer.h"

// 65536 input clocks: the period of IRQ 0, in nanoseconds. Kept as the
// machine always ticked, 65536 clocks at 1193180 Hz, 2 ppm off the chip.
constexpr uint64_t PIT_PERIOD_NS = 54925493;

void pit_reset();
uint8_t pit_read(uint16_t port);
void pit_write(uint16_t port, uint8_t value);

// A program that reads the counter is polling time, and on a PC time passed
// between its reads. Virtual time moves only from event to event, and IRQ 0
// comes only once a period: so after a latch the program's wait ends within
// a quarter period, before the counter can go round unseen.
uint64_t pit_wake_time(uint64_t now);
void pit_wake(uint64_t now);
