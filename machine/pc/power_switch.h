// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's power switch, as the boot sets it: the close request
// (machine/power.h) and what else closes the window.
#pragma once

// At boot: not closed; `also_closes` (may be null) is asked on every look
// at the close, so that an ending signal, seen there, closes as the window
// does.
void power_on(bool (*also_closes)());
