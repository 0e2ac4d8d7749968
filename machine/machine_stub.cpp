/*
 * Answers every wait for a console key at once with -1.
 */
#include "machine/backend.h"

int machine_wait_console_key() { return -1; }
