#include "machine/process.h"

#include <cstdio>
#include <cstdlib>

#include "machine/core/machine.h"

void dos_exit(uint8_t status) {
    std::fflush(nullptr);
    machine_shutdown();
    std::exit(status);
}
