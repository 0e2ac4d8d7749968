// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS and the keyboard controller, as the machine drives them.
#pragma once

#include <cstdint>

#include "machine/pc/hands.h"

void bios_reset();
void bios_install_vectors();
uint8_t keyboard_latch();
// The keyboard's part of the BIOS (machine/pc/keyboard.cpp).
void keyboard_reset();
void bios_keyboard_handler();
