// SPDX-License-Identifier: GPL-3.0-or-later
// Who a serial device is, so that a board that went away is taken back
// only when the same board comes back under its name: a USB device by its
// vendor, product and serial number (what its /dev/serial/by-id/ name is
// made of), a pseudo terminal, whose numbers go to whoever opens the next
// one, only while it is the very terminal first opened. The devices there
// are come from the same place. On Linux serial_sysfs_linux.cpp reads them
// from sysfs, on Windows serial_setupapi_windows.cpp from the ports' Plug
// and Play devices.
#pragma once

#include <cstdint>
#include <string>

struct SerialIdentity {
    bool known = false;
    // "USB 2341:0043 serial 85736323838351F0E1A1 (Arduino Uno)"'s first
    // three words' worth: vendor, product and serial number; "" when the
    // device is not on USB.
    std::string usb;
    std::string product; // the USB product name, for lines only
    bool pseudo_terminal = false;
    uint64_t device = 0;    // the device number; on Windows the COM port's
    int64_t created_ns = 0; // a pseudo terminal's: its number's next holder has another
};

// Of the device a path names now, or of an open one; not `known` when
// there is none.
SerialIdentity serial_identity_at(const std::string &path);
SerialIdentity serial_identity_of(int fd);
// Whether `now` is the board `was` names.
bool serial_same_board(const SerialIdentity &was, const SerialIdentity &now);
// For lines: "USB 2341:0043 serial X (Arduino Uno)", "a pseudo terminal",
// "device 4:64", "COM7".
std::string serial_identity_text(const SerialIdentity &identity);

// The serial devices there are, "/dev/ttyUSB0 (product), /dev/ttyACM0
// (product)", "COM3 (USB-SERIAL CH340), COM5"; "" for none.
std::string serial_devices_here();
