// SPDX-License-Identifier: GPL-3.0-or-later
// The machine as booted: its configuration, for the files of core/ that
// act on it.
#pragma once

#include "machine/core/machine.h"

const MachineConfig &boot_config();

// The console's key wait (machine/console.h), as the boot hands it to the
// scheduler: from the window's keyboard, the terminal, or scripted keys.
int console_key_wait();
