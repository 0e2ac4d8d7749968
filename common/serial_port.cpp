// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/serial_port.h"

#include <chrono>
#include <thread>

#include "common/serial_device.h"

namespace {

// A board takes 642 bytes in 26 ms at 250000 baud; one that takes nothing
// for this long has stopped reading.
constexpr int WRITE_LIMIT_MS = 2000;
constexpr int WRITE_LOOK_MS = 10;
// How long DTR stays low for a reset, long enough for a board's reset
// circuit to see the edge.
constexpr std::chrono::milliseconds RESET_LOW{100};

// Writes every byte, waiting while the device's output is full, at most
// WRITE_LIMIT_MS in all or until stop() holds. False when the device has
// gone, stays full or the wait was stopped.
bool write_all(int fd, const uint8_t *bytes, size_t size, const std::function<bool()> &stop) {
    size_t done = 0;
    int waited = 0;
    while (done < size) {
        long wrote = serial_write(fd, bytes + done, size - done, 0);
        if (wrote == 0) {
            if (waited >= WRITE_LIMIT_MS || (stop && stop())) return false;
            wrote = serial_write(fd, bytes + done, size - done, WRITE_LOOK_MS);
            waited += WRITE_LOOK_MS;
        }
        if (wrote == SERIAL_GONE) return false;
        done += size_t(wrote);
    }
    return true;
}

// DTR low, then high; false when the device has no modem lines.
bool pulse_dtr(int fd) {
    if (!serial_set_dtr(fd, false)) return false;
    std::this_thread::sleep_for(RESET_LOW);
    return serial_set_dtr(fd, true);
}

} // namespace

bool SerialPort::open(std::string *error) {
    close();
    fd = serial_open(device, rate, error, &board);
    return fd >= 0;
}

void SerialPort::close() {
    serial_close(fd);
    fd = -1;
}

bool SerialPort::write(const uint8_t *bytes, size_t size, const std::function<bool()> &stop) {
    if (fd < 0) return false;
    if (write_all(fd, bytes, size, stop)) return true;
    if (!stop || !stop()) close();
    return false;
}

long SerialPort::read(char *buffer, size_t size, int timeout_ms) {
    if (fd < 0) return SERIAL_GONE;
    long got = serial_read(fd, buffer, size, timeout_ms);
    if (got == SERIAL_GONE) close();
    return got;
}

bool SerialPort::reset(std::string *error) {
    if (fd >= 0 && pulse_dtr(fd)) return true;
    // Closed for as long as DTR would be low.
    close();
    std::this_thread::sleep_for(RESET_LOW);
    return open(error);
}
