// SPDX-License-Identifier: GPL-3.0-or-later
// Stock Windows gives no program the parallel port's registers: the
// kernel's device here refuses, saying so and what to use instead.
#include "machine/host/ppdev_port.h"

#include <cerrno>

namespace {

class NoParallelPort : public PortDevice {
  public:
    int open(const std::string &) override { return ENOSYS; }
    int claim() override { return ENOSYS; }
    void release() override {}
    void close() override {}
    int read_status() override { return -ENOSYS; }
    int write_data(uint8_t) override { return -ENOSYS; }
    int write_control(uint8_t) override { return -ENOSYS; }
    int wait_interrupt(int) override { return -ENOSYS; }
    int irq() override { return -1; }
    bool driver_loaded() override { return false; }
    std::vector<std::string> ports() override { return {}; }
    std::string owner_group(const std::string &) override { return ""; }
    std::string refusal() override {
        return "--link parport: Windows gives no program the parallel port; use a USB board "
               "(--link capture:COM7, --link printer-board:COM7) or the emulator link "
               "(--link bgb:)";
    }
};

} // namespace

std::unique_ptr<PortDevice> ppdev_device() {
    return std::make_unique<NoParallelPort>();
}
