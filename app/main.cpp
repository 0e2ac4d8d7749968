// SPDX-License-Identifier: GPL-3.0-or-later
// The PC: the machine boots from its options, then runs the program.
#include "app/run.h"
#include "machine/core/machine.h"

int main(int argc, char **argv) {
    int status = machine_start(argc, argv, {"PIXOR.pcx"});
    if (status != 0) return status;
    return machine_finish(run_pixor());
}
