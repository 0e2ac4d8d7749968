// SPDX-License-Identifier: GPL-3.0-or-later
// A Game Boy replayed from a capture (--link capture:PATH): a file of hex
// packets, a "Data.out", a FIFO, or a printer-emulator board's serial
// device read live (machine/peers/capture_peer.cpp tells how).
#pragma once

#include <cstdint>

// In virtual time, how long the machine waits for a FIFO that says
// nothing before the Game Boy counts as finished; handed down at boot.
void capture_peer_silence_limit(uint64_t ms);
