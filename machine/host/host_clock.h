// SPDX-License-Identifier: GPL-3.0-or-later
// The host's monotonic clock, in nanoseconds; safe in a signal handler.
#pragma once

#include <cstdint>

uint64_t host_clock_ns();
