// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/serial_device.h"

#include <asm/termbits.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fatal_signals.h"
#include "common/serial_device_parts.h"

// Opens, reads, writes and closes serial devices through termios2, ioctl and poll. serial_open
// checks which device it has, saves its settings in a table of slots and only then changes them;
// serial_close and the fatal signal handler put them back from that table. Descriptors are
// non-blocking, so waiting happens in poll, where a SerialWake can end a read's wait from another
// thread.
const char SERIAL_DEVICES_HINT[] = "ls /dev/serial/by-id/";

namespace {

// The devices open, with the settings and the exclusivity they had: put
// back on closing, and from a fatal signal's handler or an exit.
struct Held {
    // Also the slot's state: -1 is free, -2 is being filled in, and from 0 up the other two fields
    // are valid.
    std::atomic<int> fd{-1};
    termios2 settings{};
    bool exclusive = false;
};
constexpr int HELD_LIMIT = 16;
Held held[HELD_LIMIT];
// A signal handler loads these; an atomic built on a lock could deadlock there.
static_assert(std::atomic<int>::is_always_lock_free);

void restore(const Held &device) {
    int fd = device.fd.load();
    // Skips free slots and half-filled ones alike.
    if (fd < 0) return;
    ioctl(fd, TCSETS2, &device.settings);
    // Exclusive mode that was already on before the opening stays on.
    if (!device.exclusive) ioctl(fd, TIOCNXCL);
}

void restore_all() {
    for (const Held &device : held) restore(device);
}

// Keeps what fd has now; false when the device's settings cannot be read
// or too many are open.
bool hold(int fd) {
    // Stands when no slot is free, as serial_open puts errno into its message; a failing TCGETS2
    // sets its own.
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
        // Stored last: a signal before this line finds -2 and leaves the unfinished slot alone.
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
           (here.empty() ? std::string(" (no serial device is plugged in: ") + SERIAL_DEVICES_HINT +
                               " lists the boards there are)"
                         : " (serial devices here: " + here + ")");
}

std::string denied(const std::string &path) {
    struct stat status {};
    // stat needs no read or write permission on the device itself, so the group can be found even
    // after open was refused.
    std::string group = stat(path.c_str(), &status) == 0 ? group_name(status.st_gid) : "dialout";
    return "permission denied on " + path + ": join the group " + group + " (sudo usermod -a -G " +
           group + " $USER), then log in again";
}

std::string in_use(const std::string &path) {
    return path + " is in use by another program (a modem manager probes a newly plugged board "
                  "for a few seconds: try again then)";
}

} // namespace

bool serial_device_path(const std::string &path) {
    struct stat status {};
    // Whatever exists is judged by its type; the name counts only when stat fails, so an unplugged
    // /dev/ttyUSB0 is still taken for a device.
    if (stat(path.c_str(), &status) == 0) return S_ISCHR(status.st_mode);
    return path.rfind("/dev/", 0) == 0;
}

bool serial_device_there(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

int serial_open(const std::string &path, uint32_t baud, std::string *error, SerialIdentity *board) {
    // Another device under a board's name is left as it is: not even opened.
    bool known = board != nullptr && board->known;
    SerialIdentity there = known ? serial_identity_at(path) : SerialIdentity();
    if (there.known && !serial_same_board(*board, there)) {
        *error = serial_another_board(path, *board, there);
        return -1;
    }
    // O_NONBLOCK keeps open from waiting for a carrier and lets later reads and writes return
    // EAGAIN; O_NOCTTY keeps the device from becoming the controlling terminal.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved before building the message, which makes system calls of its own.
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
    // Works before hold() as well as after: serial_close restores settings only for a descriptor
    // it finds in the table.
    auto fail = [fd, error](const std::string &reason) {
        serial_close(fd);
        *error = reason;
        return -1;
    };
    if (!isatty(fd)) return fail(path + " is not a terminal, so not a serial device");
    // The terminal the user typed the command in is never a board.
    pid_t session = 0;
    // Succeeds only on the caller's own controlling terminal.
    if (ioctl(fd, TIOCGSID, &session) == 0)
        return fail(path +
                    " is the terminal this program was started in, not a board's serial "
                    "device (" +
                    SERIAL_DEVICES_HINT + " lists the boards)");
    SerialIdentity identity = serial_identity_of(fd);
    // Changed between the look and the opening.
    if (known && !serial_same_board(*board, identity))
        return fail(serial_another_board(path, *board, identity));
    // The kernel's exclusive mode keeps out other programs; the lock, which
    // root does not get past either, other readers of boards that take it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(in_use(path));
    // Must come before TIOCEXCL and TCSETS2, or the table would keep the changed state as the one
    // to put back.
    if (!hold(fd)) return fail("cannot set up " + path + ": " + std::strerror(errno));
    ioctl(fd, TIOCEXCL);
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return fail("cannot set up " + path + ": " + std::strerror(errno));
    // Bytes must arrive unchanged: ICRNL would turn CR into a newline, and IXON would swallow 0x11
    // and 0x13 as flow control.
    settings.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                  IXOFF | IXANY | INPCK);
    // Output processing could send a 0x0A inside binary data as CR and newline.
    settings.c_oflag &= ~tcflag_t(OPOST);
    settings.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    // BOTHER takes the rate from c_ispeed and c_ospeed, so it need not be one of the fixed B
    // constants; CLOCAL ignores the modem's carrier line.
    settings.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = settings.c_ospeed = baud;
    // With VMIN 0 an empty read would return 0, which serial_read takes for the device being gone.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (ioctl(fd, TCSETS2, &settings) != 0)
        return fail("cannot set " + path + " to " + std::to_string(baud) +
                    " baud: " + std::strerror(errno));
    // TCSETS2 can succeed although the driver applied only part of what was asked, so the result
    // is read back.
    termios2 taken{};
    if (ioctl(fd, TCGETS2, &taken) != 0)
        return fail("cannot read back the settings of " + path + ": " + std::strerror(errno));
    if (!serial_rate_taken(baud, taken.c_ispeed) || (taken.c_cflag & CSIZE) != CS8 ||
        (taken.c_lflag & ICANON) != 0)
        return fail(serial_rate_refused(path, baud, taken.c_ispeed));
    // Set only after every check has passed; a failed opening leaves *board as it was.
    if (board != nullptr && !known) *board = identity;
    return fd;
}

SerialWake::SerialWake() : handle(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SerialWake::~SerialWake() {
    if (handle >= 0) close(int(handle));
}

void SerialWake::ring() {
    uint64_t one = 1;
    // Nothing here reads the counter back, so one ring keeps the descriptor readable for good.
    ssize_t ignored = ::write(int(handle), &one, sizeof one);
    (void)ignored;
}

void SerialWake::wait(int timeout_ms) const {
    pollfd ready{int(handle), POLLIN, 0};
    poll(&ready, 1, timeout_ms);
}

long serial_read(int fd, char *buffer, size_t size, int timeout_ms, const SerialWake *wake) {
    int wake_fd = wake != nullptr ? int(wake->native()) : -1;
    pollfd ready[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int count = poll(ready, wake_fd >= 0 ? 2 : 1, timeout_ms);
    // A timeout and a signal both end here as 0 bytes.
    if (count <= 0) return 0;
    // Only the wake was rung. A hang-up also sets revents, and goes on to read to be told apart.
    if (ready[0].revents == 0) return 0;
    ssize_t got = read(fd, buffer, size);
    if (got > 0) return long(got);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    // End of file or EIO: the device went away, or the far end of a
    // pseudo terminal closed.
    return SERIAL_GONE;
}

long serial_write(int fd, const uint8_t *bytes, size_t size, int wait_ms) {
    // Two attempts at most: write, wait once for room, write again. A partial write returns at
    // once, so the caller sends the rest.
    for (int attempt = 0;; ++attempt) {
        ssize_t wrote = ::write(fd, bytes, size);
        if (wrote > 0) return long(wrote);
        if (wrote < 0 && errno != EAGAIN && errno != EINTR) return SERIAL_GONE;
        if (attempt > 0 || wait_ms <= 0) return 0;
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, wait_ms);
        if (ready.revents & (POLLHUP | POLLERR)) return SERIAL_GONE;
    }
}

bool serial_set_dtr(int fd, bool high) {
    int dtr = TIOCM_DTR;
    // These requests set or clear just the masked bit, leaving RTS as it is.
    return ioctl(fd, high ? TIOCMBIS : TIOCMBIC, &dtr) == 0;
}

void serial_close(int fd) {
    if (fd < 0) return;
    for (Held &device : held) {
        if (device.fd.load() != fd) continue;
        // Restoring needs the descriptor still open, and the slot is freed before close: the
        // kernel may hand the same number to another file, which a signal handler would then
        // change.
        restore(device);
        device.fd.store(-1);
    }
    close(fd);
}

void serial_restore_now() {
    // Slots stay taken, so a later serial_close still finds its device.
    restore_all();
}
