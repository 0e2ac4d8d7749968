// SPDX-License-Identifier: GPL-3.0-or-later
// The processor's interrupt flag, the interrupt controller and the
// interrupt vector table with the DOS get-vector and set-vector services.
//
// IRQ 0 (vector 08h): system timer, 18.2 Hz; the BIOS handler counts ticks.
// IRQ 1 (vector 09h): keyboard; the BIOS handler reads port 0x60 and puts
//                     the key into the BIOS keyboard buffer.
// IRQ 7 (vector 0Fh): parallel port, a rising edge on -ACK (pin 10) while
//                     control bit 4 is set.
// An IRQ is taken when its mask bit (port 0x21) is clear, the interrupt
// flag is set and no IRQ of the same or a higher priority is in service.
// A handler ends its IRQ by writing 0x20 to port 0x20. Requests are
// edge-latched: two edges before the first is taken count as one.
// All vectors start at the machine's own BIOS handlers.
#pragma once

#include <cstdint>

using InterruptHandler = void (*)();

constexpr uint8_t TIMER_VECTOR = 0x08;
constexpr uint8_t KEYBOARD_VECTOR = 0x09;
constexpr uint8_t LINK_VECTOR = 0x0F;

constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint16_t PIC_MASK_PORT = 0x21;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;
// IRQ 7's bit in the mask register (port 0x21) and the request register.
constexpr uint8_t PIC_IRQ7_BIT = 0x80;

// CLI and STI.
void disable_interrupts();
void enable_interrupts();

// INT 21h, AH=35h and AH=25h.
InterruptHandler dos_get_vector(uint8_t vector);
void dos_set_vector(uint8_t vector, InterruptHandler handler);

// Calls a handler as the INT instruction would (flags pushed, far call):
// the way a handler chains to the one it replaced.
void call_interrupt_handler(InterruptHandler handler);

// What a busy wait does while it waits for an interrupt to change memory:
// the processor halts until the next interrupt has been taken.
void wait_for_interrupt();
