// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O bus: the IN and OUT instructions.
//
// Ports answered by this machine:
//   0x20        interrupt controller command (write 0x20: end of interrupt)
//   0x21        interrupt controller mask (bit n set masks IRQ n)
//   0x40-0x43   timer chip (machine/timer.h)
//   0x60        keyboard controller data: the last scan code
//   0x378-0x37A parallel port data, status and control (parallel_port.h)
// Reads of any other port return 0xFF; writes to them are ignored.
#pragma once

#include <cstdint>

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
