// SPDX-License-Identifier: GPL-3.0-or-later
// The port log: every write to the parallel port's data register, for
// anyone who wants to see the wire.
//
// One line per run of identical writes: "VALUE COUNT\n", the value written
// in decimal (0 to 255) and how many times in a row it was written, so a
// bit sent to a printer at bit_delay 30 reads "8 30" then "12 30". The file
// is replaced whole when the machine shuts down.
#pragma once

#include <cstdint>
#include <string>

#include "machine/pc/cable.h"

// At boot: starts counting from 0 and, unless path is "", a new log.
void port_log_open(const std::string &path);
void port_log_write(uint8_t value);
// What the parallel port attaches to see the writes.
PortAttachment *port_log_attachment();
// At shutdown: writes the last line and puts the log in place.
void port_log_close();
// Data register writes since boot, logged or not.
uint64_t port_writes();
