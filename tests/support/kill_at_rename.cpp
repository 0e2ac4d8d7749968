// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded (LD_PRELOAD) into a program: with KILL_AT_RENAME=N in the
// environment, the program is killed with SIGKILL just before its Nth
// rename, the moment a replaced file takes the old one's place.
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>

extern "C" int rename(const char *from, const char *to) {
    static int renames = 0;
    const char *kill_at = std::getenv("KILL_AT_RENAME");
    if (kill_at != nullptr && ++renames == std::atoi(kill_at)) std::raise(SIGKILL);
    using Rename = int (*)(const char *, const char *);
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}
