// SPDX-License-Identifier: GPL-3.0-or-later
// What Windows' Plug and Play says of a serial device (Windows only:
// serial_setupapi_windows.cpp).
#pragma once

#include <string>

// The USB identity in a device instance id, "VID:PID" or "VID:PID serial S"
// as on Linux (hex in lower case): of "USB\VID_v&PID_p\SERIAL", or a USB
// serial driver's own bus's "FTDIBUS\VID_v+PID_p+SERIAL\0000"; "" when it
// names no USB device. An id Windows made up for a device without a serial
// number ("5&2B4A3E1&0&2") gives none.
std::string usb_identity_of_instance(const std::string &id);
