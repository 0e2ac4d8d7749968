// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS process: its environment block and its end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/environment.h"
#include "machine/pc/dos.h"
#include "machine/process.h"

namespace {

std::vector<std::string> environment_block;
// Starts as std::exit, so that dos_exit also works before dos_boot has run.
void (*process_exit)(int status) = std::exit;

} // namespace

void dos_boot(std::vector<std::string> environment, void (*exit)(int status)) {
    environment_block = std::move(environment);
    process_exit = exit;
}

// The result points into environment_block, so a later dos_boot invalidates it. nullptr means that
// no entry has this name.
const char *dos_getenv(const char *name) {
    size_t length = std::strlen(name);
    for (const std::string &entry : environment_block)
        if (entry.size() > length && entry.compare(0, length, name) == 0 && entry[length] == '=')
            return entry.c_str() + length + 1;
    return nullptr;
}

void dos_exit(uint8_t status) {
    // Flushed here because process_exit may end the process without the stream cleanup of
    // std::exit.
    std::fflush(nullptr);
    process_exit(status);
    std::exit(status); // an exit that returned
}
