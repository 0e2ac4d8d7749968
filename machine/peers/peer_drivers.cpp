// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/peers/peer_drivers.h"

namespace {

// Leaves the failure untouched: null here means no peer, not one that could not be had.
std::unique_ptr<LinkPeer> open_nothing(const std::string &, bool, PeerFailure *) {
    return nullptr;
}

// Holds only addresses, so no driver need be initialised first; a driver missing here cannot be
// found.
const PeerDriver *const DRIVERS[] = {
    &GAMEBOY_DRIVER, &EXEC_DRIVER,          &PARPORT_DRIVER, &BGB_DRIVER,
    &CAPTURE_DRIVER, &PRINTER_BOARD_DRIVER, &NO_PEER_DRIVER,
};

} // namespace

const PeerDriver NO_PEER_DRIVER = {"none", false, false, open_nothing};

const PeerDriver *find_peer_driver(const std::string &name) {
    for (const PeerDriver *driver : DRIVERS)
        if (name == driver->name) return driver;
    return nullptr;
}
