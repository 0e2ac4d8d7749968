// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual user at the keyboard: keys scripted at machine times, the
// space bar tapped once the link has been quiet for a while (a headless
// reception ends), and the space bar held down once the window is closed.
// Its keys are events of the machine's clock (machine/core/scheduler.h).
#pragma once

#include <cstdint>
#include <vector>

#include "machine/pc/cable.h"

// A scripted key: a scan code at a machine time.
struct KeyEvent {
    uint64_t time;
    uint8_t scan_code;
};

// At boot. press_space_when_quiet: tap the space bar quiet_delay_ns after
// the port starts listening with the peer (if any) finished.
void virtual_user_start(const std::vector<KeyEvent> *keys, bool press_space_when_quiet,
                        uint64_t quiet_delay_ns, const LinkPeer *peer);
// The user who is not there: taps the space bar when the link is quiet.
bool virtual_user_taps_when_quiet();
// True once every scripted key has been pressed.
bool virtual_user_keys_exhausted();

uint64_t scripted_key_time(uint64_t now);
void press_scripted_key(uint64_t now);
uint64_t quiet_key_time(uint64_t now);
void press_quiet_key(uint64_t now);
uint64_t held_space_time(uint64_t now);
void press_held_space(uint64_t now);
