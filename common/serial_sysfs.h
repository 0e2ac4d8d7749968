// SPDX-License-Identifier: GPL-3.0-or-later
// What the kernel's sysfs says of a serial device (Linux only: serial_sysfs_linux.cpp).
#pragma once

#include <string>

// The USB identity of a device in sysfs: from `directory` up to the USB
// device it belongs to (the first with idVendor), "VID:PID" or
// "VID:PID serial S"; "" when none is on the way. *product gets its name.
std::string usb_identity(std::string directory, std::string *product);
