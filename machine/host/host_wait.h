// SPDX-License-Identifier: GPL-3.0-or-later
// Sleeping on a word in memory until another thread changes it (a futex).
#pragma once

#include <atomic>
#include <cstdint>

// Sleeps while *word holds `seen`, until a wake or until the host's clock
// (host_clock_ns) reaches deadline_ns; may return early.
void host_wait_while(const std::atomic<uint32_t> &word, uint32_t seen, uint64_t deadline_ns);
// Wakes every thread sleeping on *word.
void host_wake(std::atomic<uint32_t> &word);
