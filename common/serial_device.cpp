// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/serial_device.h"

#include "common/serial_device_parts.h"

namespace {

// A rate the device set may differ from the one asked for by this share.
constexpr double BAUD_TOLERANCE = 0.02;

} // namespace

std::string serial_another_board(const std::string &path, const SerialIdentity &was,
                                 const SerialIdentity &now) {
    // A pseudo terminal's name says nothing about who is behind it, so this text leaves both
    // identities out.
    if (was.pseudo_terminal)
        return path + " is another terminal now, not the board's: a pseudo terminal's number goes "
                      "to whoever opens the next one, so it is not taken back by its name";
    return path + " is another device now (" + serial_identity_text(now) +
           "), not the board that was there (" + serial_identity_text(was) + "): left alone";
}

bool serial_rate_taken(uint32_t asked, uint32_t taken) {
    // Subtracted as doubles, since unsigned values would wrap when the device took a lower rate
    // than asked.
    double off = double(taken) - double(asked);
    if (off < 0) off = -off;
    // For 250000 asked the margin is 5000: 246000 passes, 244000 does not.
    return off <= BAUD_TOLERANCE * asked;
}

std::string serial_rate_refused(const std::string &path, uint32_t asked, uint32_t taken) {
    return path + " does not take " + std::to_string(asked) + " baud 8N1 (it set " +
           std::to_string(taken) + " baud)";
}
