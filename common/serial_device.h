// SPDX-License-Identifier: GPL-3.0-or-later
// A serial device as a board's USB port is read: raw bytes, 8N1, no flow
// control, at a rate the kernel sets exactly, for this program alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/serial_identity.h"

constexpr uint32_t SERIAL_DEFAULT_BAUD = 115200;

// True when the path names a character device, or nothing under /dev: a
// serial device, not a file to read.
bool serial_device_path(const std::string &path);

// Opens the device: raw mode, 8N1, no flow control, `baud` through the
// kernel's arbitrary-rate interface (read back to check), exclusively
// (another program opening it gets "in use"). Nothing already received is
// thrown away. The settings and the exclusivity it had are put back when
// it is closed, or the process ends by a fatal signal or exits; the
// terminal the program runs in is refused. With `board`, a board opened
// before: another device now under that name is refused before anything of
// it is touched; a board not yet known is set to the one opened. Returns
// the descriptor, or -1 with one line in *error saying what is wrong and
// what to do.
int serial_open(const std::string &path, uint32_t baud, std::string *error,
                SerialIdentity *board = nullptr);

// What serial_read found.
constexpr long SERIAL_GONE = -1; // unplugged, or its other end closed

// Sleeps until bytes come, wake_fd (when not -1) becomes readable, a
// signal arrives or timeout_ms pass (-1: no limit), then reads what there
// is. Returns the bytes read (0 for none) or SERIAL_GONE.
long serial_read(int fd, char *buffer, size_t size, int timeout_ms, int wake_fd = -1);

// Puts the device's settings back, then closes it.
void serial_close(int fd);
// In a signal handler: every open device's settings put back now.
void serial_restore_now();
