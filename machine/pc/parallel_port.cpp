// SPDX-License-Identifier: GPL-3.0-or-later
// The parallel port's registers, and what is attached to the cable behind
// them (machine/pc/parallel_port_chip.h).
#include <atomic>
#include <chrono>
#include <immintrin.h>
#include <vector>

#include "machine/interrupts.h"
#include "machine/parallel_port.h"
#include "machine/pc/parallel_port_chip.h"
#include "machine/pc/pic.h"
#include "machine/power.h"

namespace {

std::atomic<uint8_t> data_register{0};
std::atomic<uint8_t> control_register{0x0C};
std::atomic<bool> serial_in_high{false};
std::atomic<bool> ack_high{true};
// Set at boot, before any thread but the booting one runs.
std::vector<PortAttachment *> attachments;
PortRegisters *real_registers = nullptr;

bool attachment_drives_serial_in() {
    for (PortAttachment *attachment : attachments)
        if (attachment->drives_serial_in()) return true;
    return false;
}

} // namespace

void parallel_port_reset() {
    data_register = 0;
    control_register = 0x0C;
    serial_in_high = false;
    ack_high = true;
    attachments.clear();
    real_registers = nullptr;
}

void parallel_port_attach(PortAttachment *attachment) {
    attachments.push_back(attachment);
}

void parallel_port_use_registers(PortRegisters *registers) {
    real_registers = registers;
}

uint8_t parallel_port_read(uint16_t port) {
    switch (port) {
    case LPT1_DATA_PORT:
        return data_register.load();
    case LPT1_STATUS_PORT:
        if (real_registers != nullptr) return real_registers->read_status();
        // Pin 12 is high while the Game Boy or the printer drives it high.
        return uint8_t(
            0x07 |
            (serial_in_high.load() || attachment_drives_serial_in() ? LPT_STATUS_PAPER_END : 0) |
            (ack_high.load() ? LPT_STATUS_ACK : 0));
    default:
        return uint8_t(control_register.load() | 0xC0);
    }
}

void parallel_port_write(uint16_t port, uint8_t value) {
    switch (port) {
    case LPT1_DATA_PORT: {
        // An OUT to the port took about a microsecond on the PC, and
        // bit_delay counts on it: in real time no write takes less. Once
        // the window is closed nobody waits for a print: no pacing.
        const bool realtime = machine_realtime() && !close_requested();
        auto start =
            realtime ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        data_register.store(value);
        for (PortAttachment *attachment : attachments) attachment->data_written(value);
        if (realtime)
            while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(1))
                _mm_pause();
        break;
    }
    case LPT1_CONTROL_PORT:
        control_register.store(uint8_t(value & 0x3F));
        if (real_registers != nullptr) real_registers->write_control(value);
        break;
    default:
        break;
    }
}

bool wire_printer_level() {
    return (data_register.load() & LPT_DATA_PIN2) != 0;
}

bool wire_listening() {
    return (control_register.load() & LPT_CONTROL_IRQ_ENABLE) != 0;
}

void wire_clock_pulse(bool level) {
    serial_in_high.store(level);
    ack_high.store(false);
    ack_high.store(true);
    if (wire_listening()) raise_irq(7);
}

bool wire_ack_interrupt() {
    bool merged = (pic_read(PIC_COMMAND_PORT) & PIC_IRQ7_BIT) != 0;
    raise_irq(7);
    return merged;
}
