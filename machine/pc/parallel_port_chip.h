// SPDX-License-Identifier: GPL-3.0-or-later
// The parallel port's chip: three registers, and what is attached to its
// pins, set up at boot (machine/parallel_port.h is the program's side).
#pragma once

#include <cstdint>

#include "machine/pc/cable.h"

// Registers as after power-on, nothing attached.
void parallel_port_reset();
// Data register writes reach the attachments in the order they were attached.
void parallel_port_attach(PortAttachment *attachment);
// A real port: status reads and control writes go to it.
void parallel_port_use_registers(PortRegisters *registers);
uint8_t parallel_port_read(uint16_t port);
void parallel_port_write(uint16_t port, uint8_t value);
