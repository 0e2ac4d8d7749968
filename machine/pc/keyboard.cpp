// The keyboard controller's data port and the BIOS keyboard buffer behind
// IRQ 1.
#include <atomic>

#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"
#include "machine/pc/bios.h"
#include "machine/pc/pic.h"

namespace {

std::atomic<uint8_t> scan_code_latch{0};

// The BIOS buffer is only touched while the CPU is owned (handlers, or the
// program with interrupts disabled).
constexpr int KEY_BUFFER_SIZE = 16;
uint16_t key_buffer[KEY_BUFFER_SIZE];
std::atomic<int> key_head{0};
std::atomic<int> key_tail{0};

uint8_t ascii_of(uint8_t scan_code) {
    static const char row_q[] = "qwertyuiop";
    static const char row_a[] = "asdfghjkl";
    static const char row_z[] = "zxcvbnm";
    if (scan_code >= 0x02 && scan_code <= 0x0A) return uint8_t('1' + scan_code - 0x02);
    if (scan_code == 0x0B) return '0';
    if (scan_code >= 0x10 && scan_code <= 0x19) return uint8_t(row_q[scan_code - 0x10]);
    if (scan_code >= 0x1E && scan_code <= 0x26) return uint8_t(row_a[scan_code - 0x1E]);
    if (scan_code >= 0x2C && scan_code <= 0x32) return uint8_t(row_z[scan_code - 0x2C]);
    switch (scan_code) {
    case 0x01:
        return 0x1B;
    case 0x1C:
        return '\r';
    case SCAN_SPACE:
        return ' ';
    default:
        return 0;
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
