// SPDX-License-Identifier: GPL-3.0-or-later
// Machine time, as the PC's chips, the peers and the instruments read it:
// nanoseconds since boot, virtual or paced by the host's clock. The boot
// hands the scheduler's clock to it (install_time_source).
#pragma once

#include <cstdint>

constexpr uint64_t NEVER = UINT64_MAX;
constexpr uint64_t NS_PER_SECOND = 1000000000;

uint64_t machine_time();
// True while time is real (the host's), false in virtual time.
bool machine_realtime();
// In real time, a peer whose far end keeps its own time may stop machine
// time at `limit` (NEVER: no limit) while it waits for that end: the time it
// stands still is not machine time, as a device's wait for the program.
// Device thread only; a limit already passed stops time where it is. The
// time held is bounded in total: over any second, time stands still for at
// most 0.75 s of it, whatever the limits asked.
void machine_time_limit(uint64_t limit);
// A peer's own host thread has something for the machine (a packet came):
// the machine asks the peer again at once, not at its next look.
void machine_peer_ready();

// What the scheduler gives machine time from, at boot.
struct MachineTimeSource {
    uint64_t (*now)() = nullptr;
    bool (*realtime)() = nullptr;
    void (*limit)(uint64_t limit) = nullptr;
    void (*peer_ready)() = nullptr;
};
void install_time_source(const MachineTimeSource &source);
