// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/serial_device.h"

#include <algorithm>
#include <asm/termbits.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A rate the device set may differ from the one asked for by this share.
constexpr double BAUD_TOLERANCE = 0.02;

std::string read_first_line(const std::string &path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The product name of the USB device a tty hangs off, or "".
std::string usb_product(const std::string &tty) {
    char resolved[PATH_MAX];
    std::string link = "/sys/class/tty/" + tty + "/device";
    if (realpath(link.c_str(), resolved) == nullptr) return "";
    std::string directory = resolved;
    while (directory.size() > 5) {
        std::string product = read_first_line(directory + "/product");
        if (!product.empty()) return product;
        directory.erase(directory.rfind('/'));
    }
    return "";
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

std::string serial_devices_here() {
    std::vector<std::string> names;
    if (DIR *directory = opendir("/sys/class/tty")) {
        while (dirent *entry = readdir(directory)) {
            std::string name = entry->d_name;
            // The legacy ports are listed whether or not they are there.
            if (name[0] == '.' || name.rfind("ttyS", 0) == 0) continue;
            std::string link = "/sys/class/tty/" + name + "/device";
            if (access(link.c_str(), F_OK) == 0) names.push_back(name);
        }
        closedir(directory);
    }
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string &name : names) {
        std::string product = usb_product(name);
        list += (list.empty() ? "" : ", ") + ("/dev/" + name) +
                (product.empty() ? "" : " (" + product + ")");
    }
    return list;
}

int serial_open(const std::string &path, uint32_t baud, std::string *error) {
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
        close(fd);
        *error = reason;
        return -1;
    };
    if (!isatty(fd)) return fail(path + " is not a terminal, so not a serial device");
    // The kernel's exclusive mode keeps out other programs; the lock, which
    // root does not get past either, other readers of boards that take it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(in_use(path));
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
    if (fd >= 0) close(fd);
}
