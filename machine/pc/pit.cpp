// SPDX-License-Identifier: GPL-3.0-or-later
// The 8254 timer chip: counter 0 as the BIOS programmed it, its count
// derived from machine time (machine/pc/pit.h).
#include "machine/pc/pit.h"

#include <atomic>

namespace {

constexpr uint32_t COUNT = 65536;
constexpr uint8_t COMMAND_COUNTER_BITS = 0xC0;
constexpr uint8_t COMMAND_ACCESS_BITS = 0x30;

std::atomic<uint16_t> latched{0};
std::atomic<bool> latch_held{false};
std::atomic<bool> high_byte_next{false};
// Virtual time of the wake owed to a program that latched, or NEVER.
std::atomic<uint64_t> wake_at{NEVER};
// The latest machine time the counter showed. Real time takes back, once
// a device's wait for the program ends, the time the wait lasted: the
// counter holds still until machine time has caught up instead of running
// backwards.
std::atomic<uint64_t> shown_time{0};

// Input clocks since boot, in step with IRQ 0: every period starts a tick.
uint64_t input_clocks(uint64_t now) {
    return now / PIT_PERIOD_NS * COUNT + now % PIT_PERIOD_NS * COUNT / PIT_PERIOD_NS;
}

// Mode 3 with an even count: down by 2 a clock, round twice a period.
uint16_t count_now() {
    uint64_t now = machine_time();
    uint64_t shown = shown_time.load();
    while (now > shown && !shown_time.compare_exchange_weak(shown, now)) {
    }
    uint64_t clocks = input_clocks(now > shown ? now : shown);
    return uint16_t(COUNT - 2 * (clocks % (COUNT / 2)));
}

} // namespace

void pit_reset() {
    latched = 0;
    latch_held = false;
    high_byte_next = false;
    wake_at = NEVER;
    shown_time = 0;
}

uint8_t pit_read(uint16_t port) {
    if (port != PIT_COUNTER0_PORT) return 0xFF;
    uint16_t count = latch_held.load() ? latched.load() : count_now();
    bool high = high_byte_next.load();
    high_byte_next = !high;
    if (!high) return uint8_t(count & 0xFF);
    latch_held = false;
    return uint8_t(count >> 8);
}

void pit_write(uint16_t port, uint8_t value) {
    if (port != PIT_COMMAND_PORT) return;
    bool counter0 = (value & COMMAND_COUNTER_BITS) == 0;
    bool latch = (value & COMMAND_ACCESS_BITS) == 0;
    // Only the latch of counter 0: the counters run as the BIOS set them.
    if (!counter0 || !latch || latch_held.load()) return;
    latched = count_now();
    latch_held = true;
    high_byte_next = false;
    if (!machine_realtime()) wake_at = machine_time() + PIT_PERIOD_NS / 4;
}

uint64_t pit_wake_time(uint64_t) {
    return wake_at.load();
}

void pit_wake(uint64_t) {
    wake_at = NEVER;
}
