// The processor as the interrupt controller signals it.
#pragma once

// A request was raised: taken at once unless this thread has interrupts
// disabled (outside a handler) or another thread owns the CPU.
void processor_interrupt_request();
// The mask changed: a request it held back may be taken now.
void processor_mask_changed();
// The vector table as at boot: every vector empty until the BIOS fills it.
void processor_reset_vectors();
// An unmasked request not yet taken, or a handler running on some thread.
bool interrupts_waiting();
