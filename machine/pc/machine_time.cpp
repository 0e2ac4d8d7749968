// SPDX-License-Identifier: GPL-3.0-or-later
// Machine time, read through the scheduler's clock the boot installs.
#include "machine/pc/machine_time.h"

namespace {

uint64_t no_time() {
    return 0;
}
bool not_realtime() {
    return false;
}
void no_limit(uint64_t) {}
void nobody_to_wake() {}

MachineTimeSource source{no_time, not_realtime, no_limit, nobody_to_wake};

} // namespace

void install_time_source(const MachineTimeSource &installed) {
    source = installed;
}

uint64_t machine_time() {
    return source.now();
}

bool machine_realtime() {
    return source.realtime();
}

void machine_time_limit(uint64_t limit) {
    source.limit(limit);
}

void machine_peer_ready() {
    source.peer_ready();
}
