// SPDX-License-Identifier: GPL-3.0-or-later
// The 8259 interrupt controller: request, in-service and mask registers.
// Requests are edge-latched; the processor takes the highest priority one
// that is unmasked and not below one in service.
#include "machine/pc/pic.h"

#include <atomic>

#include "machine/interrupts.h"
#include "machine/pc/processor.h"

namespace {

std::atomic<uint8_t> request_register{0};
std::atomic<uint8_t> service_register{0};
std::atomic<uint8_t> mask_register{0xB8};

} // namespace

int pic_next_irq() {
    uint8_t pending = request_register.load() & ~mask_register.load();
    uint8_t in_service = service_register.load();
    for (int irq = 0; irq < 8; ++irq) {
        if (in_service & (1u << irq)) return -1;
        if (pending & (1u << irq)) return irq;
    }
    return -1;
}

void pic_acknowledge(int irq) {
    request_register.fetch_and(uint8_t(~(1u << irq)));
    service_register.fetch_or(uint8_t(1u << irq));
}

bool pic_requests_waiting() {
    return (request_register.load() & ~mask_register.load()) != 0;
}

void raise_irq(int irq) {
    request_register.fetch_or(uint8_t(1u << irq));
    processor_interrupt_request();
}

void pic_reset() {
    request_register = 0;
    service_register = 0;
    mask_register = 0xB8;
}

uint8_t pic_read(uint16_t port) {
    return port == PIC_MASK_PORT ? mask_register.load() : request_register.load();
}

void pic_write(uint16_t port, uint8_t value) {
    if (port == PIC_MASK_PORT) {
        mask_register = value;
        processor_mask_changed();
        return;
    }
    if (value == PIC_END_OF_INTERRUPT) {
        // Non-specific end of interrupt: the highest priority in service.
        uint8_t in_service = service_register.load();
        uint8_t highest = uint8_t(in_service & (~in_service + 1));
        service_register.fetch_and(uint8_t(~highest));
    }
}
