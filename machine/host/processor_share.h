// SPDX-License-Identifier: GPL-3.0-or-later
// A processor of its own for a thread that spins at real-time priority.
#pragma once

// Takes the last processor the calling thread may run on for a thread it
// will start, and keeps the calling thread (and the threads it starts
// later) off it. Returns the processor, or -1 when the calling thread may
// run on one processor only. One reservation at a time.
int host_reserve_processor();
// On the thread the processor was reserved for: it runs there from now on.
void host_run_on_processor(int processor);
// The thread that reserved the processor may run on all it had again.
void host_return_processor();
