// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_console.h"

// A Linux process always has the standard streams its parent gave it.
void host_console_attach() {}
