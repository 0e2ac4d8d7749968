// SPDX-License-Identifier: GPL-3.0-or-later
// The close request and the state it sets: once the window is closed it
// stays closed until the next boot.
#include <atomic>

#include "machine/pc/hands.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/pc/power_switch.h"

namespace {

std::atomic<bool> closed{false};
bool (*closes_too)() = nullptr;

} // namespace

void power_on(bool (*also_closes)()) {
    closes_too = also_closes;
    closed = false;
}

void machine_request_close() {
    if (closed.exchange(true)) return;
    mouse_host_wake();
}

bool close_requested() {
    if (!closed.load() && closes_too != nullptr && closes_too()) machine_request_close();
    return closed.load();
}
