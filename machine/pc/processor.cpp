// SPDX-License-Identifier: GPL-3.0-or-later
// The processor's interrupt flag and the vector table.
//
// The processor is one: an interrupt handler runs while it owns the CPU,
// on whichever thread took the interrupt (the program's thread while it
// waits, or the device thread in real time). Disabling interrupts on the
// program's thread takes ownership, so no handler can run until they are
// enabled again; inside a handler CLI and STI change nothing, as handlers
// are never nested.
#include "machine/pc/processor.h"

#include <atomic>
#include <immintrin.h>

#include "machine/host/host_wait.h"
#include "machine/interrupts.h"
#include "machine/pc/pic.h"

namespace {

std::atomic<bool> cpu_owned{false};
thread_local int interrupt_depth = 0;
thread_local bool interrupts_disabled_here = false;

std::atomic<InterruptHandler> vector_table[256];
std::atomic<int> handlers_running{0};

// Counts the interrupts taken, so that a halted processor wakes at the
// next one whichever thread takes it.
std::atomic<uint32_t> interrupts_taken{0};
std::atomic<bool> halted{false};

// Sequentially consistent throughout: a thread that raises a request and
// then fails to take the CPU relies on the owner seeing that request after
// it lets go, or the request would wait for the next one and the two edges
// would become one.
bool try_own_cpu() {
    return !cpu_owned.exchange(true);
}

void own_cpu() {
    while (cpu_owned.exchange(true))
        while (cpu_owned.load(std::memory_order_relaxed)) _mm_pause();
}

void release_cpu() {
    cpu_owned.store(false);
}

void take_pending_interrupts() {
    for (;;) {
        if (pic_next_irq() < 0) return;
        if (!try_own_cpu()) return; // the owner takes it when it lets go
        int irq = pic_next_irq();
        if (irq >= 0) {
            // Counted as running before the request goes, so that the
            // interrupt never looks finished before its handler has run.
            handlers_running.fetch_add(1);
            pic_acknowledge(irq);
            InterruptHandler handler = vector_table[0x08 + irq].load();
            ++interrupt_depth;
            if (handler != nullptr) handler();
            --interrupt_depth;
            handlers_running.fetch_sub(1);
            interrupts_taken.fetch_add(1);
            if (halted.load()) host_wake(interrupts_taken);
        }
        release_cpu();
    }
}

} // namespace

bool interrupts_waiting() {
    return pic_requests_waiting() || handlers_running.load() != 0;
}

uint32_t processor_interrupts_taken() {
    return interrupts_taken.load();
}

void processor_halt(uint32_t taken, uint64_t deadline_ns) {
    // Halted first, then the count: an interrupt taken meanwhile either
    // sees the halt and wakes it, or is seen here.
    halted.store(true);
    if (interrupts_taken.load() == taken) host_wait_while(interrupts_taken, taken, deadline_ns);
    halted.store(false);
}

bool processor_halted() {
    return halted.load();
}

void processor_wake() {
    if (halted.load()) host_wake(interrupts_taken);
}

void processor_interrupt_request() {
    if (!interrupts_disabled_here || interrupt_depth > 0) take_pending_interrupts();
}

void processor_mask_changed() {
    if (!interrupts_disabled_here) take_pending_interrupts();
}

void processor_reset_vectors() {
    for (auto &vector : vector_table) vector.store(nullptr);
}

void disable_interrupts() {
    if (interrupt_depth > 0 || interrupts_disabled_here) return;
    own_cpu();
    interrupts_disabled_here = true;
}

void enable_interrupts() {
    if (interrupt_depth > 0 || !interrupts_disabled_here) return;
    interrupts_disabled_here = false;
    release_cpu();
    take_pending_interrupts();
}

InterruptHandler dos_get_vector(uint8_t vector) {
    return vector_table[vector].load();
}

void dos_set_vector(uint8_t vector, InterruptHandler handler) {
    vector_table[vector].store(handler);
}

void call_interrupt_handler(InterruptHandler handler) {
    if (handler != nullptr) handler();
}
