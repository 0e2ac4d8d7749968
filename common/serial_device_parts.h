// SPDX-License-Identifier: GPL-3.0-or-later
// What each OS's serial device (serial_device_linux.cpp,
// serial_device_windows.cpp) shares.
#pragma once

#include <cstdint>
#include <string>

#include "common/serial_identity.h"

// The line refusing another device found under a known board's name.
std::string serial_another_board(const std::string &path, const SerialIdentity &was,
                                 const SerialIdentity &now);
// Whether the rate a device read back is the one asked for, as near as a
// USB serial chip's divider gets.
bool serial_rate_taken(uint32_t asked, uint32_t taken);
// The line for a device that set another rate, or another frame, than 8N1
// at `asked`.
std::string serial_rate_refused(const std::string &path, uint32_t asked, uint32_t taken);
