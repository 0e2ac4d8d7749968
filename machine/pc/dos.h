// SPDX-License-Identifier: GPL-3.0-or-later
// DOS as the boot sets it up: the program's environment and what ends the
// process. The files it could not write are failure lines
// (machine/host/messages.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// At boot: the environment block ("NAME=VALUE", machine/environment.h) and
// what dos_exit (machine/process.h) does with the exit status.
void dos_boot(std::vector<std::string> environment, void (*exit)(int status));
