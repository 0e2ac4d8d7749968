// SPDX-License-Identifier: GPL-3.0-or-later
// The program's waits, as the PC's services report them: a program that
// waits has done all it had to do. The scheduler, which moves time on
// while the program waits, hands its own waits over at boot.
#pragma once

struct ProgramWaits {
    // wait_for_interrupt (machine/interrupts.h): the processor halts.
    void (*halt)() = nullptr;
    // Every mouse driver call; reads_position for a position read.
    void (*mouse_call)(bool reads_position) = nullptr;
    // The program's thread sleeps on purpose (in the mouse driver or a key
    // wait): not a stall of the host, so machine time goes on.
    void (*sleeping)(bool sleeping) = nullptr;
    // The console's key read (machine/console.h).
    int (*console_key)() = nullptr;
};
void program_waits_install(const ProgramWaits &waits);

void program_mouse_call(bool reads_position);
void program_sleeping(bool sleeping);
int program_wait_console_key();
