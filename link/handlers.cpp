// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/handlers.h"

#include "app/state.h"
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"
#include "machine/parallel_port.h"

void set_link_idle() {
    outb(data_port, 0);
}

void install_link_handlers() {
    disable_interrupts();
    saved_timer_vector = dos_get_vector(TIMER_VECTOR);
    saved_keyboard_vector = dos_get_vector(KEYBOARD_VECTOR);
    saved_link_vector = dos_get_vector(LINK_VECTOR);
    dos_set_vector(KEYBOARD_VECTOR, keyboard_handler);
    dos_set_vector(LINK_VECTOR, link_handler);
    dos_set_vector(TIMER_VECTOR, timer_handler);
    outb(PIC_MASK_PORT, inb(PIC_MASK_PORT) & uint8_t(~PIC_IRQ7_BIT));
    outb(control_port, inb(control_port) | LPT_CONTROL_IRQ_ENABLE);
    stop_flag = 0;
    enable_interrupts();
}

void remove_link_handlers() {
    disable_interrupts();
    dos_set_vector(KEYBOARD_VECTOR, saved_keyboard_vector);
    dos_set_vector(LINK_VECTOR, saved_link_vector);
    dos_set_vector(TIMER_VECTOR, saved_timer_vector);
    // Masked whatever it was before the installation.
    outb(PIC_MASK_PORT, inb(PIC_MASK_PORT) | PIC_IRQ7_BIT);
    outb(control_port, inb(control_port) & uint8_t(~LPT_CONTROL_IRQ_ENABLE));
    enable_interrupts();
}

// Once per clock pulse of the Game Boy. A sample that arrives while the
// queue is full is dropped; the clock still counts it.
void link_handler() {
    disable_interrupts();
    outb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
    uint8_t sample = inb(status_port) & LPT_STATUS_PAPER_END;
    uint16_t count = sample_count.load();
    uint16_t clock = bit_clock.load();
    uint16_t start = reply_start.load();
    if (count < BUFFER_SIZE) buffer[count] = sample;
    if (start <= clock && clock <= uint16_t(start + reply_length.load()))
        outb(data_port, packet_table[REPLY_LEVELS + uint16_t(clock - start)]);
    if (count < BUFFER_SIZE) sample_count.fetch_add(1);
    bit_clock.fetch_add(1);
    enable_interrupts();
}

// Only acknowledges: the time of day stands still during a reception.
void timer_handler() {
    disable_interrupts();
    outb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
    enable_interrupts();
}

void keyboard_handler() {
    uint8_t scan_code = inb(KEYBOARD_DATA_PORT);
    call_interrupt_handler(saved_keyboard_vector);
    if (scan_code == SCAN_SPACE) stop_flag = 1;
    if (scan_code == (SCAN_SPACE | SCAN_RELEASE)) stop_flag = 0;
}
