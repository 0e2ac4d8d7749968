// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/serial_sysfs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "common/serial_identity.h"

namespace {

// The kernel's majors of the pseudo terminals' terminal sides.
constexpr unsigned PTY_MAJOR_FIRST = 136, PTY_MAJOR_LAST = 143;

// A file that cannot be opened gives "", the same as an empty one, so callers take an empty result
// for an attribute that is not there.
std::string read_first_line(const std::string &path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// sysfs reaches devices through symbolic links. The real path is needed because usb_identity()
// climbs by cutting off names, and only in that path are the parents the parent devices.
std::string resolved(const std::string &path) {
    char name[PATH_MAX];
    return realpath(path.c_str(), name) != nullptr ? name : "";
}

} // namespace

std::string usb_identity(std::string directory, std::string *product) {
    product->clear();
    // Each turn without an idVendor cuts the last name off: from ".../1-2/1-2:1.0/tty/ttyACM0" the
    // climb takes three cuts to reach ".../1-2". From "/sys" the cut leaves "", which ends the
    // loop.
    while (directory.size() > 1) {
        std::string vendor = read_first_line(directory + "/idVendor");
        if (!vendor.empty()) {
            *product = read_first_line(directory + "/product");
            std::string serial = read_first_line(directory + "/serial");
            std::string identity = vendor + ":" + read_first_line(directory + "/idProduct");
            return serial.empty() ? identity : identity + " serial " + serial;
        }
        size_t slash = directory.rfind('/');
        if (slash == std::string::npos) break;
        directory.erase(slash);
    }
    return "";
}

namespace {

// Callers have checked that the status is a character device's, so st_rdev holds its number.
SerialIdentity identity_of(const struct stat &status) {
    SerialIdentity identity;
    identity.known = true;
    identity.device = uint64_t(status.st_rdev);
    unsigned major_number = major(status.st_rdev);
    identity.pseudo_terminal = major_number >= PTY_MAJOR_FIRST && major_number <= PTY_MAJOR_LAST;
    if (identity.pseudo_terminal) {
        // Seconds and nanoseconds become one count: 5 s and 7 ns give 5000000007.
        // serial_same_board() compares it along with the number, as a terminal's number alone can
        // pass to another.
        identity.created_ns =
            int64_t(status.st_ctim.tv_sec) * 1'000'000'000 + int64_t(status.st_ctim.tv_nsec);
        return identity;
    }
    std::string directory = resolved("/sys/dev/char/" + std::to_string(major_number) + ":" +
                                     std::to_string(minor(status.st_rdev)));
    // Off USB, `usb` stays empty and serial_same_board() goes by the device number.
    if (!directory.empty()) identity.usb = usb_identity(directory, &identity.product);
    return identity;
}

} // namespace

SerialIdentity serial_identity_at(const std::string &path) {
    struct stat status {};
    // stat() follows links, so a /dev/serial/by-id/ name gives the identity of the device it
    // points to.
    if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return SerialIdentity();
    return identity_of(status);
}

SerialIdentity serial_identity_of(int fd) {
    struct stat status {};
    // This asks the open descriptor, so the answer holds even if the path has since come to name
    // another device.
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return SerialIdentity();
    return identity_of(status);
}

std::string serial_identity_text(const SerialIdentity &identity) {
    if (!identity.usb.empty())
        return "USB " + identity.usb +
               (identity.product.empty() ? "" : " (" + identity.product + ")");
    if (identity.pseudo_terminal) return "a pseudo terminal";
    return "device " + std::to_string(major(dev_t(identity.device))) + ":" +
           std::to_string(minor(dev_t(identity.device)));
}

std::string serial_devices_here() {
    std::vector<std::string> names;
    if (DIR *directory = opendir("/sys/class/tty")) {
        while (dirent *entry = readdir(directory)) {
            std::string name = entry->d_name;
            // The legacy ports are listed whether or not they are there.
            if (name[0] == '.' || name.rfind("ttyS", 0) == 0) continue;
            std::string link = "/sys/class/tty/" + name + "/device";
            // Terminals without a device behind them, such as the virtual consoles, have no such
            // link.
            if (access(link.c_str(), F_OK) == 0) names.push_back(name);
        }
        closedir(directory);
    }
    // readdir() promises no order. This one goes by characters, so ttyUSB10 comes before ttyUSB2.
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string &name : names) {
        std::string product;
        std::string directory = resolved("/sys/class/tty/" + name + "/device");
        if (!directory.empty()) usb_identity(directory, &product);
        list += (list.empty() ? "" : ", ") + ("/dev/" + name) +
                (product.empty() ? "" : " (" + product + ")");
    }
    return list;
}
