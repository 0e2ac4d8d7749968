// SPDX-License-Identifier: GPL-3.0-or-later
// The processor as the interrupt controller signals it.
#pragma once

#include <cstdint>

// A request was raised: taken at once unless this thread has interrupts
// disabled (outside a handler) or another thread owns the CPU.
void processor_interrupt_request();
// The mask changed: a request it held back may be taken now.
void processor_mask_changed();
// The vector table as at boot: every vector empty until the BIOS fills it.
void processor_reset_vectors();
// An unmasked request not yet taken, or a handler running on some thread.
bool interrupts_waiting();

// Halting: the processor sleeps until an interrupt has been taken since
// the count read `taken` (on any thread), or the host's clock reaches
// deadline_ns (host_clock_ns); it may wake early.
uint32_t processor_interrupts_taken();
void processor_halt(uint32_t taken, uint64_t deadline_ns);
// True while the processor is halted.
bool processor_halted();
// Ends a halt early, as the halt may end: the halted thread looks again at
// what is due.
void processor_wake();
