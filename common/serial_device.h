// SPDX-License-Identifier: GPL-3.0-or-later
// A serial device as a board's USB port is read: raw bytes, 8N1, no flow
// control, at a rate the kernel sets exactly, for this program alone. On
// Linux a device path (/dev/ttyUSB0), on Windows a COM port (COM7,
// \\.\COM12); serial_device_linux.cpp and serial_device_windows.cpp open
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/serial_identity.h"

constexpr uint32_t SERIAL_DEFAULT_BAUD = 115200;

// True when the path names a serial device, not a file to read: on Linux a
// character device, or nothing under /dev; on Windows a COM port's name.
bool serial_device_path(const std::string &path);
// Where the user finds the boards' devices, for lines: "ls /dev/serial/by-id/",
// Device Manager's ports on Windows.
extern const char SERIAL_DEVICES_HINT[];
// Whether something is under the device's name now (a device that went
// away is looked for again only then).
bool serial_device_there(const std::string &path);

// Opens the device: raw mode, 8N1, no flow control, `baud` through the
// kernel's arbitrary-rate interface (read back to check), exclusively
// (another program opening it gets "in use"). Nothing already received is
// thrown away. The settings and the exclusivity it had are put back when
// it is closed, or the process ends by a fatal signal or exits; the
// terminal the program runs in is refused. With `board`, a board opened
// before: another device now under that name is refused before anything of
// it is touched; a board not yet known is set to the one opened. Returns
// the device's number (a descriptor on Linux), or -1 with one line in
// *error saying what is wrong and what to do.
int serial_open(const std::string &path, uint32_t baud, std::string *error,
                SerialIdentity *board = nullptr);

// What serial_read found.
constexpr long SERIAL_GONE = -1; // unplugged, or its other end closed

// What wakes a serial_read on another thread: once rung, it stays rung.
class SerialWake {
  public:
    SerialWake();
    ~SerialWake();
    SerialWake(const SerialWake &) = delete;
    SerialWake &operator=(const SerialWake &) = delete;
    void ring();
    // Sleeps until it is rung or timeout_ms pass.
    void wait(int timeout_ms) const;
    intptr_t native() const { return handle; }

  private:
    intptr_t handle; // an eventfd, an event's HANDLE
};

// Sleeps until bytes come, the wake (when given) is rung, a signal arrives
// or timeout_ms pass (-1: no limit), then reads what there is. Returns the
// bytes read (0 for none) or SERIAL_GONE.
long serial_read(int fd, char *buffer, size_t size, int timeout_ms,
                 const SerialWake *wake = nullptr);
// Writes what the device takes of the bytes; when its output is full, waits
// up to wait_ms for room first. Returns the bytes written (0 while it is
// full) or SERIAL_GONE.
long serial_write(int fd, const uint8_t *bytes, size_t size, int wait_ms);
// Sets DTR high or low; false when the device has no modem lines.
bool serial_set_dtr(int fd, bool high);

// Puts the device's settings back, then closes it.
void serial_close(int fd);
// In a signal handler: every open device's settings put back now.
void serial_restore_now();
