// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/ppdev_port.h"

namespace {

// Keeps one replaceable maker for the process; make_port_device calls it for each new device, or
// ppdev_device while it is empty.
std::function<std::unique_ptr<PortDevice>()> device_maker;

} // namespace

void use_port_device(std::function<std::unique_ptr<PortDevice>()> maker) {
    device_maker = std::move(maker);
}

std::unique_ptr<PortDevice> make_port_device() {
    return device_maker ? device_maker() : ppdev_device();
}
