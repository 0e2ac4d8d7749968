// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's keyboard and mouse as hands move them, and the window's close
// button: what the window, the scripted user and the virtual user do to
// the PC. Keys are set-1 scan codes (machine/keyboard.h; a release adds
// SCAN_RELEASE).
#pragma once

#include <cstdint>
#include <string>

#include "machine/keyboard.h"
#include "machine/power.h"

// A key's scan code reaches the controller (port 0x60) and raises IRQ 1.
void keyboard_event(uint8_t scan_code);
// The scan code of '0'-'9' or 'a'-'z', or 0.
uint8_t scan_code_of_character(char character);
// A key by the name scripts give it ("esc", "enter", "f1", "pageup", ...),
// or 0.
uint8_t scan_code_named(const std::string &name);
// A host key as a USB HID keyboard usage (page 07h), as a window hands it
// over: its set-1 make code, or 0 for a key the PC's keyboard does not have.
uint8_t scan_code_of_usb_usage(uint16_t usage);

// The mouse: driver units, clamped to 0-639, 0-199; buttons bit 0 left,
// bit 1 right.
void mouse_host_move(int x, int y);
void mouse_host_buttons(uint16_t buttons);
uint16_t mouse_host_buttons_held();

// The user closes the window (machine/power.h): the space bar is held
// down from then on, so that a reception ends, and console key reads
// return.
void machine_request_close();
