// SPDX-License-Identifier: GPL-3.0-or-later
// The 8259 interrupt controller and the processor taking its requests:
// what the devices and the I/O bus use (machine/interrupts.h is the
// program's side).
#pragma once

#include <cstdint>

// An edge on an IRQ line; the handler runs at once unless the CPU is owned.
void raise_irq(int irq);
void pic_reset();
uint8_t pic_read(uint16_t port);
void pic_write(uint16_t port, uint8_t value);

// The processor's side: the IRQ the controller signals now (or -1), taking
// it (request to in-service), and whether an unmasked request waits.
int pic_next_irq();
void pic_acknowledge(int irq);
bool pic_requests_waiting();
