// SPDX-License-Identifier: GPL-3.0-or-later
// The peers that --link can choose: "NAME" or "NAME:SETTINGS". Each peer's
// file defines its driver; the table in machine/peers/peer_drivers.cpp
// lists them.
#pragma once

#include <memory>
#include <string>

#include "machine/pc/cable.h"

// Why a peer cannot be had: one line for the user, and the exit status,
// 2 when the settings are wrong, 1 when what they name (a file, a device,
// a program, a connection) cannot be had.
struct PeerFailure {
    std::string line;
    int status = 2;
    // What the settings name cannot be had, for this reason.
    void unavailable(const std::string &reason) {
        line = reason;
        status = 1;
    }
};

struct PeerDriver {
    const char *name;
    // Settings after the ':' must be given ("exec:COMMAND").
    bool needs_settings;
    // A real device keeps its own time: the machine runs in real time.
    bool needs_realtime;
    // Returns null, with *failure said, when the peer cannot be had.
    std::unique_ptr<LinkPeer> (*open)(const std::string &settings, bool realtime,
                                      PeerFailure *failure);
    // When given: whether these settings name a real device, which keeps
    // its own time, so that the machine runs in real time.
    bool (*needs_realtime_for)(const std::string &settings) = nullptr;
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
