// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's parallel port driver: ioctls on /dev/parportN.
#include "machine/host/ppdev_port.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <glob.h>
#include <grp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Drives a parallel port through ioctls on one open device node. open comes first, then claim, and
// only then the register calls and the interrupt wait; release comes before close. These calls
// share the descriptor, and the claim flag records what release has to undo. Failures are errno
// values, positive from open and claim, negative from the register calls and the wait.
class PpdevDevice : public PortDevice {
  public:
    ~PpdevDevice() override { close(); }

    int open(const std::string &path) override {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return errno;
        struct stat node;
        // Only a character device has a meaningful minor number; for any other node the number
        // stays as it was, 0 at first.
        if (fstat(fd, &node) == 0 && S_ISCHR(node.st_mode)) port_number = int(minor(node.st_rdev));
        return 0;
    }

    int claim() override {
        // PPEXCL only marks the descriptor, and the driver refuses it once the port is claimed, so
        // it goes first.
        if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) return errno;
        claimed = true;
        int forward = 0;
        ioctl(fd, PPDATADIR, &forward);
        return 0;
    }

    void release() override {
        // The flag makes a release without a claim, or a second one, do nothing.
        if (claimed) ioctl(fd, PPRELEASE);
        claimed = false;
    }

    void close() override {
        if (fd >= 0) ::close(fd);
        // Without this the destructor would close the number again after an explicit close,
        // perhaps when it already belongs to another file.
        fd = -1;
    }

    int read_status() override {
        unsigned char status = 0;
        return ioctl(fd, PPRSTATUS, &status) == 0 ? int(status) : -errno;
    }

    int write_data(uint8_t value) override {
        unsigned char data = value;
        return ioctl(fd, PPWDATA, &data) == 0 ? 0 : -errno;
    }

    int write_control(uint8_t value) override {
        // 0x1C goes out as 0x0C.
        unsigned char control = value & 0x0F;
        return ioctl(fd, PPWCONTROL, &control) == 0 ? 0 : -errno;
    }

    int wait_interrupt(int timeout_us) override {
        pollfd ready{fd, POLLIN, 0};
        // 1500000 us becomes 1 s and 500000000 ns.
        timespec timeout{timeout_us / 1'000'000, long(timeout_us % 1'000'000) * 1000};
        int got = ppoll(&ready, 1, &timeout, nullptr);
        // A signal that cuts the wait short looks like a timeout: the caller gets 0 and may wait
        // again.
        if (got < 0) return errno == EINTR ? 0 : -errno;
        if (got == 0) return 0;
        int count = 0;
        // The driver hands over its count and clears it in one ioctl.
        return ioctl(fd, PPCLRIRQ, &count) == 0 ? count : -errno;
    }

    int irq() override {
        // The driver names the port after the node's minor number.
        std::ifstream file("/proc/sys/dev/parport/parport" + std::to_string(port_number) + "/irq");
        int number = -1;
        // Extraction stores 0 in `number` when the text is not a number, so the failure has to
        // return -1 itself.
        if (!(file >> number)) return -1;
        return number;
    }

    bool driver_loaded() override {
        struct stat entry;
        return stat("/sys/module/ppdev", &entry) == 0 || stat("/sys/class/ppdev", &entry) == 0;
    }

    std::vector<std::string> ports() override {
        std::vector<std::string> found;
        glob_t matches{};
        if (glob("/dev/parport[0-9]*", 0, nullptr, &matches) == 0)
            for (size_t i = 0; i < matches.gl_pathc; ++i) found.push_back(matches.gl_pathv[i]);
        // `matches` starts zeroed, so freeing it is also right when nothing matched.
        globfree(&matches);
        return found;
    }

    std::string owner_group(const std::string &path) override {
        struct stat node;
        if (stat(path.c_str(), &node) != 0) return "";
        group *owner = getgrgid(node.st_gid);
        // A group id without an entry in the group database gives a null pointer, hence "".
        return owner != nullptr ? owner->gr_name : "";
    }

  private:
    int fd = -1;
    bool claimed = false;
    int port_number = 0;
};

} // namespace

std::unique_ptr<PortDevice> ppdev_device() {
    return std::make_unique<PpdevDevice>();
}
