// The program's waits, as the PC's services report them to the clock:
// a program that waits has done all it had to do.
#pragma once

// Every mouse driver call: a little machine time passes in virtual time.
void machine_mouse_call(bool reads_position);
// The program's thread sleeps on purpose (in the mouse driver or a key
// wait): not a stall of the host, so machine time goes on.
void machine_program_sleeping(bool sleeping);
// The console's key read (machine/console.h).
int machine_wait_console_key();
