// The processor's interrupt flag, the 8259 interrupt controller, the vector
// table and the I/O bus.
//
// The processor is one: an interrupt handler runs while it owns the CPU,
// on whichever thread took the interrupt (the program's thread while it
// waits, or the device thread in real time). Disabling interrupts on the
// program's thread takes ownership, so no handler can run until they are
// enabled again; inside a handler CLI and STI change nothing, as handlers
// are never nested.
#include <atomic>
#include <immintrin.h>

#include "machine/backend.h"
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"

namespace {

std::atomic<bool> cpu_owned{false};
thread_local int interrupt_depth = 0;
thread_local bool interrupts_disabled_here = false;

std::atomic<uint8_t> request_register{0};
std::atomic<uint8_t> service_register{0};
std::atomic<uint8_t> mask_register{0xB8};
std::atomic<InterruptHandler> vector_table[256];
std::atomic<int> handlers_running{0};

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

// The IRQ the controller would signal now, or -1.
int next_irq() {
    uint8_t pending = request_register.load() & ~mask_register.load();
    uint8_t in_service = service_register.load();
    for (int irq = 0; irq < 8; ++irq) {
        if (in_service & (1u << irq)) return -1;
        if (pending & (1u << irq)) return irq;
    }
    return -1;
}

void take_pending_interrupts() {
    for (;;) {
        if (next_irq() < 0) return;
        if (!try_own_cpu()) return; // the owner takes it when it lets go
        int irq = next_irq();
        if (irq >= 0) {
            // Counted as running before the request goes, so that the
            // interrupt never looks finished before its handler has run.
            handlers_running.fetch_add(1);
            request_register.fetch_and(uint8_t(~(1u << irq)));
            service_register.fetch_or(uint8_t(1u << irq));
            InterruptHandler handler = vector_table[0x08 + irq].load();
            ++interrupt_depth;
            if (handler != nullptr) handler();
            --interrupt_depth;
            handlers_running.fetch_sub(1);
        }
        release_cpu();
    }
}

} // namespace

bool interrupts_waiting() {
    return (request_register.load() & ~mask_register.load()) != 0 || handlers_running.load() != 0;
}

void raise_irq(int irq) {
    request_register.fetch_or(uint8_t(1u << irq));
    if (!interrupts_disabled_here || interrupt_depth > 0) take_pending_interrupts();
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

void pic_reset() {
    request_register = 0;
    service_register = 0;
    mask_register = 0xB8;
    for (auto &vector : vector_table) vector.store(nullptr);
}

uint8_t pic_read(uint16_t port) {
    return port == PIC_MASK_PORT ? mask_register.load() : request_register.load();
}

void pic_write(uint16_t port, uint8_t value) {
    if (port == PIC_MASK_PORT) {
        mask_register = value;
        if (!interrupts_disabled_here) take_pending_interrupts();
        return;
    }
    if (value == PIC_END_OF_INTERRUPT) {
        // Non-specific end of interrupt: the highest priority in service.
        uint8_t in_service = service_register.load();
        uint8_t highest = uint8_t(in_service & (~in_service + 1));
        service_register.fetch_and(uint8_t(~highest));
    }
}

uint8_t inb(uint16_t port) {
    switch (port) {
    case PIC_COMMAND_PORT:
    case PIC_MASK_PORT:
        return pic_read(port);
    case KEYBOARD_DATA_PORT:
        return keyboard_latch();
    case 0x378:
    case 0x379:
    case 0x37A:
        return parallel_port_read(port);
    default:
        return 0xFF;
    }
}

void outb(uint16_t port, uint8_t value) {
    switch (port) {
    case PIC_COMMAND_PORT:
    case PIC_MASK_PORT:
        pic_write(port, value);
        break;
    case 0x378:
    case 0x379:
    case 0x37A:
        parallel_port_write(port, value);
        break;
    default:
        break;
    }
}
