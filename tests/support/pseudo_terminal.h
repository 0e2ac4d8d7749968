// SPDX-License-Identifier: GPL-3.0-or-later
// A pseudo terminal for the stand-in boards: the board holds the master
// side, the program under test opens the terminal by its name.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>

// Opens a master side; its terminal's name in *terminal.
inline int open_pseudo_terminal(std::string *terminal) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo terminal");
    *terminal = ptsname(master);
    return master;
}
