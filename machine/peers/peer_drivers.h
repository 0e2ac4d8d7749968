// SPDX-License-Identifier: GPL-3.0-or-later
// The peers that --link can choose: "NAME" or "NAME:SETTINGS". Each peer's
// file defines its driver; the table in machine/peers/peer_drivers.cpp
// lists them.
#pragma once

#include <memory>
#include <string>

#include "machine/pc/cable.h"

struct PeerDriver {
    const char *name;
    // Settings after the ':' must be given ("exec:COMMAND").
    bool needs_settings;
    // A real device keeps its own time: the machine runs in real time.
    bool needs_realtime;
    // The exit status when the peer cannot be had.
    int failure_status;
    // Returns null, with one line for the user in *error, when the peer
    // cannot be had.
    std::unique_ptr<LinkPeer> (*open)(const std::string &settings, bool realtime,
                                      std::string *error);
    // When given: whether these settings name a real device, which keeps
    // its own time, so that the machine runs in real time.
    bool (*needs_realtime_for)(const std::string &settings) = nullptr;
    // When given: a line for the user when this host cannot have the peer
    // at all, whatever the settings ("" when it can); then the exit status
    // is 2, as for a --link value that names nothing.
    std::string (*unavailable)() = nullptr;
};

// The driver --link names, or null.
const PeerDriver *find_peer_driver(const std::string &name);

extern const PeerDriver GAMEBOY_DRIVER;
extern const PeerDriver EXEC_DRIVER;
extern const PeerDriver PARPORT_DRIVER;
extern const PeerDriver BGB_DRIVER;
extern const PeerDriver CAPTURE_DRIVER;
extern const PeerDriver PRINTER_BOARD_DRIVER;
extern const PeerDriver NO_PEER_DRIVER;
