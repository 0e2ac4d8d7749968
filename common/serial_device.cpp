// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/serial_device.h"

#include <asm/termbits.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fatal_signals.h"

namespace {

// A rate the device set may differ from the one asked for by this share.
constexpr double BAUD_TOLERANCE = 0.02;

// The devices open, with the settings and the exclusivity they had: put
// back on closing, and from a fatal signal's handler or an exit.
struct Held {
    std::atomic<int> fd{-1};
    termios2 settings{};
    bool exclusive = false;
};
constexpr int HELD_LIMIT = 16;
Held held[HELD_LIMIT];
static_assert(std::atomic<int>::is_always_lock_free);

void restore(const Held &device) {
    int fd = device.fd.load();
    if (fd < 0) return;
    ioctl(fd, TCSETS2, &device.settings);
    if (!device.exclusive) ioctl(fd, TIOCNXCL);
}

void restore_all() {
    for (const Held &device : held) restore(device);
}

// Keeps what fd has now; false when the device's settings cannot be read
// or too many are open.
bool hold(int fd) {
    errno = EMFILE;
    for (Held &device : held) {
        // Taken (-2 while being filled in) by this thread alone.
        int free = -1;
        if (!device.fd.compare_exchange_strong(free, -2)) continue;
        int exclusive = 0;
        if (ioctl(fd, TCGETS2, &device.settings) != 0) {
            device.fd.store(-1);
            return false;
        }
        ioctl(fd, TIOCGEXCL, &exclusive);
        device.exclusive = exclusive != 0;
        device.fd.store(fd);
        restore_at_fatal_signal(restore_all);
        return true;
    }
    return false;
}

std::string group_name(gid_t gid) {
    struct group *entry = getgrgid(gid);
    return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

std::string missing(const std::string &path) {
    std::string here = serial_devices_here();
    return "no such device " + path +
           (here.empty() ? " (no serial device is plugged in: ls /dev/serial/by-id/ lists the "
                           "boards there are)"
                         : " (serial devices here: " + here + ")");
}

std::string denied(const std::string &path) {
    struct stat status {};
    std::string group = stat(path.c_str(), &status) == 0 ? group_name(status.st_gid) : "dialout";
    return "permission denied on " + path + ": join the group " + group + " (sudo usermod -a -G " +
           group + " $USER), then log in again";
}

std::string another(const std::string &path, const SerialIdentity &was, const SerialIdentity &now) {
    if (was.pseudo_terminal)
        return path + " is another terminal now, not the board's: a pseudo terminal's number goes "
                      "to whoever opens the next one, so it is not taken back by its name";
    return path + " is another device now (" + serial_identity_text(now) +
           "), not the board that was there (" + serial_identity_text(was) + "): left alone";
}

std::string in_use(const std::string &path) {
    return path + " is in use by another program (a modem manager probes a newly plugged board "
                  "for a few seconds: try again then)";
}

} // namespace

bool serial_device_path(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) return S_ISCHR(status.st_mode);
    return path.rfind("/dev/", 0) == 0;
}

int serial_open(const std::string &path, uint32_t baud, std::string *error, SerialIdentity *board) {
    // Another device under a board's name is left as it is: not even opened.
    bool known = board != nullptr && board->known;
    SerialIdentity there = known ? serial_identity_at(path) : SerialIdentity();
    if (there.known && !serial_same_board(*board, there)) {
        *error = another(path, *board, there);
        return -1;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int failure = errno;
        if (failure == ENOENT || failure == ENXIO || failure == ENODEV)
            *error = missing(path);
        else if (failure == EACCES || failure == EPERM)
            *error = denied(path);
        else if (failure == EBUSY)
            *error = in_use(path);
        else
            *error = "cannot open " + path + ": " + std::strerror(failure);
        return -1;
    }
    auto fail = [fd, error](const std::string &reason) {
        serial_close(fd);
        *error = reason;
        return -1;
    };
    if (!isatty(fd)) return fail(path + " is not a terminal, so not a serial device");
    // The terminal the user typed the command in is never a board.
    pid_t session = 0;
    if (ioctl(fd, TIOCGSID, &session) == 0)
        return fail(path + " is the terminal this program was started in, not a board's serial "
                           "device (ls /dev/serial/by-id/ lists the boards)");
    SerialIdentity identity = serial_identity_of(fd);
    // Changed between the look and the opening.
    if (known && !serial_same_board(*board, identity)) return fail(another(path, *board, identity));
    // The kernel's exclusive mode keeps out other programs; the lock, which
    // root does not get past either, other readers of boards that take it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(in_use(path));
    if (!hold(fd)) return fail("cannot set up " + path + ": " + std::strerror(errno));
    ioctl(fd, TIOCEXCL);
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return fail("cannot set up " + path + ": " + std::strerror(errno));
    settings.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                  IXOFF | IXANY | INPCK);
    settings.c_oflag &= ~tcflag_t(OPOST);
    settings.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = settings.c_ospeed = baud;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (ioctl(fd, TCSETS2, &settings) != 0)
        return fail("cannot set " + path + " to " + std::to_string(baud) +
                    " baud: " + std::strerror(errno));
    termios2 taken{};
    if (ioctl(fd, TCGETS2, &taken) != 0)
        return fail("cannot read back the settings of " + path + ": " + std::strerror(errno));
    double off = double(taken.c_ispeed) - double(baud);
    if (off < 0) off = -off;
    if (off > BAUD_TOLERANCE * baud || (taken.c_cflag & CSIZE) != CS8 ||
        (taken.c_lflag & ICANON) != 0)
        return fail(path + " does not take " + std::to_string(baud) + " baud 8N1 (it set " +
                    std::to_string(taken.c_ispeed) + " baud)");
    if (board != nullptr && !known) *board = identity;
    return fd;
}

long serial_read(int fd, char *buffer, size_t size, int timeout_ms, int wake_fd) {
    pollfd ready[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int count = poll(ready, wake_fd >= 0 ? 2 : 1, timeout_ms);
    if (count <= 0) return 0;
    if (ready[0].revents == 0) return 0;
    ssize_t got = read(fd, buffer, size);
    if (got > 0) return long(got);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    // End of file or EIO: the device went away, or the far end of a
    // pseudo terminal closed.
    return SERIAL_GONE;
}

void serial_close(int fd) {
    if (fd < 0) return;
    for (Held &device : held) {
        if (device.fd.load() != fd) continue;
        restore(device);
        device.fd.store(-1);
    }
    close(fd);
}

void serial_restore_now() {
    restore_all();
}
