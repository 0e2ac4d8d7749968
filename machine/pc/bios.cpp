// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS behind the interrupts at boot: the timer handler and its tick
// count, the keyboard handler (machine/pc/keyboard.cpp), and an end of
// interrupt for the parallel port until a program takes IRQ 7.
#include <atomic>

#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/pc/bios.h"
#include "machine/tick_count.h"

namespace {

std::atomic<uint32_t> tick_count{0};

void bios_timer_handler() {
    tick_count.fetch_add(1);
    outb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
}

void bios_spurious_handler() {
    outb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
}

} // namespace

void bios_reset() {
    tick_count = 0;
    keyboard_reset();
}

void bios_install_vectors() {
    dos_set_vector(TIMER_VECTOR, bios_timer_handler);
    dos_set_vector(KEYBOARD_VECTOR, bios_keyboard_handler);
    dos_set_vector(LINK_VECTOR, bios_spurious_handler);
}

uint32_t bios_tick_count() {
    return tick_count.load();
}
