// SPDX-License-Identifier: GPL-3.0-or-later
// The program's waits, passed to the scheduler's (machine/pc/program_waits.h).
#include "machine/pc/program_waits.h"

#include "machine/interrupts.h"

namespace {

void no_halt() {}
void no_mouse_call(bool) {}
void not_sleeping(bool) {}
int no_key() {
    return -1;
}

// Until program_waits_install runs, the forwarding functions below reach these no-ops, and a
// console key read gives -1.
ProgramWaits waits{no_halt, no_mouse_call, not_sleeping, no_key};

} // namespace

void program_waits_install(const ProgramWaits &installed) {
    // Replaces the whole set: a member left null would crash its forwarding function, as none
    // checks before calling.
    waits = installed;
}

void wait_for_interrupt() {
    waits.halt();
}

void program_mouse_call(bool reads_position) {
    waits.mouse_call(reads_position);
}

void program_sleeping(bool sleeping) {
    waits.sleeping(sleeping);
}

int program_wait_console_key() {
    return waits.console_key();
}
