// SPDX-License-Identifier: GPL-3.0-or-later
// The link's port wiring and the three interrupt handlers of a reception.
#pragma once

void set_link_idle();
void install_link_handlers();
void remove_link_handlers();

void link_handler();
void timer_handler();
void keyboard_handler();
