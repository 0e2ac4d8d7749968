// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/serial_port.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "common/serial_device.h"

namespace {

// A board takes 642 bytes in 26 ms at 250000 baud; one that takes nothing
// for this long has stopped reading.
constexpr int WRITE_LIMIT_MS = 2000;
constexpr int WRITE_LOOK_MS = 10;
// How long DTR stays low for a reset, long enough for a board's reset
// circuit to see the edge.
constexpr useconds_t RESET_LOW_US = 100'000;

// Writes every byte, waiting while the device's output is full, at most
// WRITE_LIMIT_MS in all or until stop() holds. False when the device has
// gone, stays full or the wait was stopped.
bool write_all(int fd, const uint8_t *bytes, size_t size, const std::function<bool()> &stop) {
    size_t done = 0;
    int waited = 0;
    while (done < size) {
        ssize_t wrote = ::write(fd, bytes + done, size - done);
        if (wrote > 0) {
            done += size_t(wrote);
            continue;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (waited >= WRITE_LIMIT_MS || (stop && stop())) return false;
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, WRITE_LOOK_MS);
        if (ready.revents & (POLLHUP | POLLERR)) return false;
        waited += WRITE_LOOK_MS;
    }
    return true;
}

// DTR low, then high; false when the device has no modem lines.
bool pulse_dtr(int fd) {
    int dtr = TIOCM_DTR;
    if (ioctl(fd, TIOCMBIC, &dtr) != 0) return false;
    usleep(RESET_LOW_US);
    return ioctl(fd, TIOCMBIS, &dtr) == 0;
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
    usleep(RESET_LOW_US);
    return open(error);
}
