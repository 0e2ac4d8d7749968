// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/capture_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_reading.h"

bool CaptureInput::open(const std::string &path, bool no_wait, std::string *error) {
    close();
    // Opened anew, so that a file on standard input is read from its start.
    int fd = ::open(path == "-" ? STANDARD_INPUT_PATH : path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    handle = fd;
    struct stat status {};
    bool known = fstat(fd, &status) == 0;
    is_regular = known && S_ISREG(status.st_mode);
    is_pipe = known && S_ISFIFO(status.st_mode);
    never_block = no_wait;
    // A FIFO's writer may pause: such a reader never waits in a read for it.
    if (never_block && is_pipe) fcntl(fd, F_SETFL, O_NONBLOCK);
    return true;
}

bool CaptureInput::wait(int timeout_ms) const {
    pollfd ready{int(handle), POLLIN, 0};
    return poll(&ready, 1, timeout_ms) > 0;
}

long CaptureInput::read(char *buffer, size_t size, std::string *error) {
    ssize_t got = ::read(int(handle), buffer, size);
    if (got >= 0) return long(got);
    // A signal's interruption too, so that the caller looks at it.
    if (errno == EAGAIN || errno == EINTR) return CAPTURE_INPUT_NOTHING_YET;
    *error = std::strerror(errno);
    return CAPTURE_INPUT_FAILED;
}

bool CaptureInput::rewind() {
    return lseek(int(handle), 0, SEEK_SET) == 0;
}

void CaptureInput::close() {
    if (handle != -1 && owned) ::close(int(handle));
    handle = -1;
    is_regular = is_pipe = false;
}
