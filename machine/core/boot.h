// The machine as booted: its configuration, for the files of the machine
// that act on it.
#pragma once

#include "machine/core/machine.h"

const MachineConfig &machine_config();

// A file could not be written, or a script step failed: the run ends with
// status 1.
void machine_note_failure();
