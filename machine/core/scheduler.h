// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler: machine time, virtual (it moves only while the program
// waits) or real (paced by the host's clock, its events run by the halted
// program's thread or the device thread). Events come from a table of
// sources (the timer chip, the virtual user, the script, the peer), taken
// in table order when due at once.
#pragma once

#include "machine/pc/cable.h"

// Time starts at 0; machine time (machine/pc/machine_time.h) and the
// program's waits (machine/pc/program_waits.h) are the scheduler's from
// now on, console_key the console's key wait. In real time the device
// thread starts running events.
void scheduler_start(bool realtime, LinkPeer *peer, bool scripted, int (*console_key)());
// Stops the device thread; safe from the device thread itself.
void scheduler_stop();
