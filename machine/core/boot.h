// The machine as booted: its configuration, for the files of the machine
// that act on it.
#pragma once

#include "machine/core/machine.h"

const MachineConfig &machine_config();
