// The machine's own interface: how its devices are set up, what is on the
// other end of the cable, and how time passes. The program never includes
// this header; the entry point, the tests and the benchmarks do.
#pragma once

#include <cstdint>

// The key the console read returns, or -1 when none can ever come.
int machine_wait_console_key();
