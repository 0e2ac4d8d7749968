// The parallel port's registers, and the cable behind them.
#include <atomic>
#include <chrono>
#include <immintrin.h>

#include "machine/backend.h"
#include "machine/parallel_port.h"
#include "machine/peers/parport_link.h"
#include "machine/instruments/port_log.h"
#include "machine/peers/printer.h"

namespace {

std::atomic<uint8_t> data_register{0};
std::atomic<uint8_t> control_register{0x0C};
std::atomic<bool> serial_in_high{false};
std::atomic<bool> ack_high{true};

} // namespace

void parallel_port_reset() {
    data_register = 0;
    control_register = 0x0C;
    serial_in_high = false;
    ack_high = true;
}

uint8_t parallel_port_read(uint16_t port) {
    switch (port) {
    case LPT1_DATA_PORT:
        return data_register.load();
    case LPT1_STATUS_PORT: {
        uint8_t status;
        if (parport_read_status(&status)) return status;
        // Pin 12 is high while the Game Boy or the printer drives it high.
        return uint8_t(0x07 |
                       (serial_in_high.load() || printer_serial_out() ? LPT_STATUS_PAPER_END : 0) |
                       (ack_high.load() ? LPT_STATUS_ACK : 0));
    }
    default:
        return uint8_t(control_register.load() | 0xC0);
    }
}

void parallel_port_write(uint16_t port, uint8_t value) {
    switch (port) {
    case LPT1_DATA_PORT: {
        // An OUT to the port took about a microsecond on the PC, and
        // bit_delay counts on it: in real time no write takes less.
        const bool realtime = machine_realtime();
        auto start =
            realtime ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        data_register.store(value);
        port_log_write(value);
        // A real port has the real printer on its pins.
        if (!parport_write_data(value)) printer_data_register(value);
        if (LinkPeer *peer = machine_peer()) peer->data_written(value);
        if (realtime)
            while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(1))
                _mm_pause();
        break;
    }
    case LPT1_CONTROL_PORT:
        control_register.store(uint8_t(value & 0x3F));
        parport_write_control(value);
        break;
    default:
        break;
    }
}

bool wire_printer_level() {
    return (data_register.load() & 1) != 0;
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
