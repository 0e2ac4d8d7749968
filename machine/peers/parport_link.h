// SPDX-License-Identifier: GPL-3.0-or-later
// The real cable: a PC parallel port reached through the kernel
// (machine/host/ppdev_port.h), behind the registers at 0x378-0x37A.
//
// Data and status go to the device as they are. A control write passes
// bits 0-3 to it and keeps bit 4 here: while it is set, a thread watches
// pin 10 and raises IRQ 7 at every rising edge, the Game Boy's clock. It
// never waits for the program, as a real Game Boy does not. The first
// status read after an edge gives the status as the watch saw it at the
// edge, as though the handler had run at once.
//
// The port is claimed for this program alone, and put back idle (data 0,
// no interrupt) and released on every way out: shutdown, the peer's
// stop(), and the signals that end the program (Ctrl+C, SIGTERM, a crash).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine/pc/cable.h"
#include "machine/peers/peer_drivers.h"

// settings: "[DEVICE][,irq]", DEVICE /dev/parport0 by default; "irq" waits
// for the kernel's interrupt in place of polling pin 10. Returns null, with
// one line for the user in *error, when the port cannot be had.
std::unique_ptr<LinkPeer> parport_link_open(const std::string &settings, PeerFailure *failure);

// How the watch went since the port was opened.
struct ParportLinkStats {
    uint64_t edges;          // rising edges on pin 10 seen while listening, merged or not
    uint64_t status_samples; // status reads made to look for them
    // Times the watch was held up for longer than a bit during a transfer
    // (an edge was then most likely missed), and edges that reached the
    // processor as one.
    uint64_t unwatched;
    uint64_t merged;
};
ParportLinkStats parport_link_stats();
