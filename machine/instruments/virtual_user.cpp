// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/instruments/virtual_user.h"

#include <atomic>

#include "machine/pc/hands.h"

namespace {

constexpr uint64_t QUIET_KEY_HOLD = 100'000'000;
// A key held down repeats its make code, ten times a second.
constexpr uint64_t TYPEMATIC_PERIOD = 100'000'000;

// Owned by whichever thread drives time.
const std::vector<KeyEvent> *scripted_keys = nullptr;
size_t next_key = 0;
bool quiet_presses = false;
uint64_t quiet_delay = 0;
const LinkPeer *quiet_peer = nullptr;
uint64_t quiet_since = NEVER;
int quiet_step = 0;
uint64_t next_held_space = NEVER;
std::atomic<bool> keys_exhausted{false};

} // namespace

void virtual_user_start(const std::vector<KeyEvent> *keys, bool press_space_when_quiet,
                        uint64_t quiet_delay_ns, const LinkPeer *peer) {
    scripted_keys = keys;
    next_key = 0;
    quiet_presses = press_space_when_quiet;
    quiet_delay = quiet_delay_ns;
    quiet_peer = peer;
    quiet_since = NEVER;
    quiet_step = 0;
    next_held_space = NEVER;
    keys_exhausted = keys == nullptr || keys->empty();
}

bool virtual_user_taps_when_quiet() {
    return quiet_presses;
}

bool virtual_user_keys_exhausted() {
    return keys_exhausted.load();
}

uint64_t scripted_key_time(uint64_t) {
    return scripted_keys != nullptr && next_key < scripted_keys->size()
               ? (*scripted_keys)[next_key].time
               : NEVER;
}

void press_scripted_key(uint64_t) {
    keyboard_event((*scripted_keys)[next_key].scan_code);
    if (++next_key == scripted_keys->size()) keys_exhausted = true;
}

// Pressed once the link has been quiet for a while, released a little
// later, and ready again after the reception.
uint64_t quiet_key_time(uint64_t now) {
    if (!quiet_presses) return NEVER;
    bool quiet = wire_listening() && (quiet_peer == nullptr || quiet_peer->finished());
    if (quiet_step == 0) {
        if (!quiet) return NEVER;
        if (quiet_since == NEVER) quiet_since = now;
        return quiet_since + quiet_delay;
    }
    if (quiet_step == 1) return quiet_since + quiet_delay + QUIET_KEY_HOLD;
    if (!wire_listening()) {
        quiet_step = 0;
        quiet_since = NEVER;
    }
    return NEVER;
}

void press_quiet_key(uint64_t) {
    keyboard_event(quiet_step == 0 ? SCAN_SPACE : uint8_t(SCAN_SPACE | SCAN_RELEASE));
    ++quiet_step;
}

// Once the window is closed the space bar is held down for good.
uint64_t held_space_time(uint64_t now) {
    if (!close_requested()) return NEVER;
    if (next_held_space == NEVER) next_held_space = now;
    return next_held_space;
}

void press_held_space(uint64_t) {
    keyboard_event(SCAN_SPACE);
    next_held_space += TYPEMATIC_PERIOD;
}
