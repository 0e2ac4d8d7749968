// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O bus: which chip answers at which port.
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"
#include "machine/parallel_port.h"
#include "machine/pc/bios.h"
#include "machine/pc/parallel_port_chip.h"
#include "machine/pc/pic.h"
#include "machine/pc/pit.h"

// Picks the chip by port number and passes the full port on, since each chip has several registers
// and tells them apart itself. The keyboard latch is the exception: it has one port.
uint8_t inb(uint16_t port) {
    switch (port) {
    case PIC_COMMAND_PORT:
    case PIC_MASK_PORT:
        return pic_read(port);
    case PIT_COUNTER0_PORT:
    case PIT_COUNTER0_PORT + 1:
    case PIT_COUNTER0_PORT + 2:
    case PIT_COMMAND_PORT:
        return pit_read(port);
    case KEYBOARD_DATA_PORT:
        return keyboard_latch();
    case LPT1_DATA_PORT:
    case LPT1_STATUS_PORT:
    case LPT1_CONTROL_PORT:
        return parallel_port_read(port);
    default:
        // No chip answers here, so the read gives all ones, like a bus that nothing drives.
        return 0xFF;
    }
}

// Takes the same ports as inb except the keyboard's: a write to KEYBOARD_DATA_PORT ends in the
// default case and is dropped.
void outb(uint16_t port, uint8_t value) {
    switch (port) {
    case PIC_COMMAND_PORT:
    case PIC_MASK_PORT:
        pic_write(port, value);
        break;
    case PIT_COUNTER0_PORT:
    case PIT_COUNTER0_PORT + 1:
    case PIT_COUNTER0_PORT + 2:
    case PIT_COMMAND_PORT:
        pit_write(port, value);
        break;
    case LPT1_DATA_PORT:
    case LPT1_STATUS_PORT:
    case LPT1_CONTROL_PORT:
        parallel_port_write(port, value);
        break;
    default:
        break;
    }
}
