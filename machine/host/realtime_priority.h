// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time scheduling for a thread that stands in for hardware.
#pragma once

// Puts the calling thread at real-time priority (SCHED_FIFO 50); returns
// false when the host does not allow it (needs root, CAP_SYS_NICE or an
// rtprio limit).
bool host_realtime_priority();
