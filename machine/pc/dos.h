// DOS as the boot sets it up: the program's environment, what ends the
// process, and the files it could not write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// At boot: the environment block ("NAME=VALUE", machine/environment.h) and
// what dos_exit (machine/process.h) does with the exit status; the count
// of failed writes starts at 0.
void dos_boot(std::vector<std::string> environment, void (*exit)(int status));
// Files that could not be written or put in place since the process began.
uint64_t dos_write_failures();
