// The BIOS and the keyboard controller, as the machine drives them.
#pragma once

#include <cstdint>

void bios_reset();
void bios_install_vectors();
// A key's scan code reaches the controller (port 0x60) and raises IRQ 1.
void keyboard_event(uint8_t scan_code);
uint8_t keyboard_latch();
// The keyboard's part of the BIOS (machine/pc/keyboard.cpp).
void keyboard_reset();
void bios_keyboard_handler();
