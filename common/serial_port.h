// SPDX-License-Identifier: GPL-3.0-or-later
// A serial device kept by its name, for a board that is written to as well
// as read: opened again when it has gone, and reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/serial_identity.h"

class SerialPort {
  public:
    SerialPort(std::string path, uint32_t baud) : device(std::move(path)), rate(baud) {}
    ~SerialPort() { close(); }
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;
    // Opens it (again, once it has gone: only the board first opened);
    // false with one line in *error (common/serial_device.h).
    bool open(std::string *error);
    void close();
    bool is_open() const { return fd >= 0; }
    const std::string &path() const { return device; }
    uint32_t baud() const { return rate; }
    // What the board's protocol needs (common/printer_board.h): false or -1
    // once the device has gone (it is then closed). A write waits while the
    // device's output is full, 2 s at most, or until stop() holds (false,
    // the device left open).
    bool write(const uint8_t *bytes, size_t size, const std::function<bool()> &stop = nullptr);
    long read(char *buffer, size_t size, int timeout_ms);
    // DTR low, then high. A device without modem lines (a pseudo terminal)
    // is closed and opened again instead, which on a real port does the
    // same.
    bool reset(std::string *error);

  private:
    std::string device;
    uint32_t rate;
    SerialIdentity board;
    int fd = -1;
};
