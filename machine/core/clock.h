// The machine's clock: virtual time, which moves only while the program
// waits, or real time, paced by the host's clock, whose events the halted
// program's thread or the device thread runs. Events come from a table of
// sources (the timer chip, the virtual user, the script, the peer), taken
// in table order when due at once.
#pragma once

#include "machine/peers/link_peer.h"

// Time starts at 0. In real time the device thread starts running events.
void clock_start(bool realtime, LinkPeer *peer, bool scripted);
// Stops the device thread; safe from the device thread itself.
void clock_stop();
// The window was closed (machine/power.h), since clock_start.
void clock_reset_close();
