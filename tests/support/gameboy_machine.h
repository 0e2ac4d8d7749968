// A machine in real time with the simulated Game Boy on the cable, for the
// tests and benchmarks that race its clock.
#pragma once

#include <memory>

#include "machine/core/machine.h"
#include "machine/peers/gameboy.h"

// The machine's set-up, for the caller to adjust and boot; *gameboy is the
// Game Boy it holds.
inline MachineConfig realtime_gameboy_config(GameBoyOptions options, GameBoy **gameboy) {
    auto peer = std::make_unique<GameBoy>(std::move(options));
    *gameboy = peer.get();
    MachineConfig config;
    config.realtime = true;
    config.peer = std::move(peer);
    return config;
}
