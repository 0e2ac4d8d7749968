// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with the simulated Game Boy on the cable, for tests and
// benchmarks.
#pragma once

#include <memory>

#include "machine/core/machine.h"
#include "machine/peers/gameboy.h"

// The machine's set-up, in real time or virtual time, for the caller to
// adjust and boot; *gameboy is the Game Boy it holds.
inline MachineConfig gameboy_config(GameBoyOptions options, GameBoy **gameboy, bool realtime) {
    auto peer = std::make_unique<GameBoy>(std::move(options));
    *gameboy = peer.get();
    MachineConfig config;
    config.realtime = realtime;
    config.peer = std::move(peer);
    return config;
}
