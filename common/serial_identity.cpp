// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/serial_identity.h"

bool serial_same_board(const SerialIdentity &was, const SerialIdentity &now) {
    if (!was.known || !now.known) return false;
    if (!was.usb.empty()) return now.usb == was.usb;
    if (was.pseudo_terminal)
        return now.pseudo_terminal && now.device == was.device && now.created_ns == was.created_ns;
    // A port of the machine's own is the same port under the same number.
    return now.usb.empty() && !now.pseudo_terminal && now.device == was.device;
}
