// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard controller's data port and the BIOS keyboard buffer behind
// IRQ 1.
#include <atomic>

#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"
#include "machine/pc/bios.h"
#include "machine/pc/pic.h"
#include "machine/pc/scan_codes.h"

namespace {

std::atomic<uint8_t> scan_code_latch{0};

// The BIOS buffer is only touched while the CPU is owned (handlers, or the
// program with interrupts disabled).
constexpr int KEY_BUFFER_SIZE = 16;
uint16_t key_buffer[KEY_BUFFER_SIZE];
std::atomic<int> key_head{0};
std::atomic<int> key_tail{0};

uint8_t ascii_of(uint8_t scan_code) {
    switch (scan_code) {
    case SC_ESC:
        return 0x1B;
    case SC_ENTER:
        return '\r';
    case SC_SPACE:
        return ' ';
    default:
        return uint8_t(character_of_scan_code(scan_code));
    }
}

} // namespace

void bios_keyboard_handler() {
    uint8_t scan_code = inb(KEYBOARD_DATA_PORT);
    if ((scan_code & SCAN_RELEASE) == 0) {
        int tail = key_tail.load();
        int next = (tail + 1) % KEY_BUFFER_SIZE;
        if (next != key_head.load()) { // a full buffer drops the key, as the BIOS beeps
            key_buffer[tail] = uint16_t(scan_code << 8 | ascii_of(scan_code));
            key_tail.store(next);
        }
    }
    outb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
}

void keyboard_reset() {
    scan_code_latch = 0;
    key_head = 0;
    key_tail = 0;
}

void keyboard_event(uint8_t scan_code) {
    scan_code_latch.store(scan_code);
    raise_irq(1);
}

uint8_t keyboard_latch() {
    return scan_code_latch.load();
}

bool bios_key_ready() {
    return key_head.load() != key_tail.load();
}

uint16_t bios_read_key() {
    disable_interrupts();
    uint16_t key = 0;
    int head = key_head.load();
    if (head != key_tail.load()) {
        key = key_buffer[head];
        key_head.store((head + 1) % KEY_BUFFER_SIZE);
    }
    enable_interrupts();
    return key;
}
