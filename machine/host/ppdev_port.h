// SPDX-License-Identifier: GPL-3.0-or-later
// A real parallel port, as the kernel's ppdev driver offers it
// (/dev/parportN): the one way the machine reaches a port, so that tests
// and benchmarks can put a fake device in its place.
//
// Registers keep the PC's bit layout: the status read is the raw register
// at 0x379 (bit 5 pin 12, bit 6 pin 10, bit 7 pin 11 inverted); a control
// write passes bits 0-3 only, as the driver keeps bit 4 (interrupt enable,
// set by the driver itself when the port has an IRQ) and bit 5 (data
// direction) to itself.
//
// Every operation is a single system call or less, so that a signal
// handler may still put the port back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PortDevice {
  public:
    virtual ~PortDevice() = default;
    // Each returns 0 or an errno value.
    virtual int open(const std::string &path) = 0;
    // For this program alone: no other driver or program shares the port
    // until release (PPEXCL, then PPCLAIM; the data lines go forward).
    virtual int claim() = 0;
    virtual void release() = 0;
    virtual void close() = 0;
    // The status register, or -errno.
    virtual int read_status() = 0;
    // 0 or -errno.
    virtual int write_data(uint8_t value) = 0;
    virtual int write_control(uint8_t value) = 0;
    // Waits up to timeout_us for the port's interrupt (a rising edge on
    // pin 10) and takes the count of interrupts since the last take: 0
    // when none came, more than 1 when edges came faster than they were
    // taken, -errno on failure.
    virtual int wait_interrupt(int timeout_us) = 0;
    // The port's IRQ once opened, -1 when it has none.
    virtual int irq() = 0;

    // What a user needs to hear when open or claim fails.
    virtual bool driver_loaded() = 0;             // the ppdev driver is there
    virtual std::vector<std::string> ports() = 0; // the /dev/parport* nodes
    // The group that owns the device node, "" when unknown.
    virtual std::string owner_group(const std::string &path) = 0;
    // A line for the user when this host gives no program a parallel port
    // at all, "" when it may.
    virtual std::string refusal() { return ""; }
};

// The kernel's ppdev driver (on Windows, a device that refuses).
std::unique_ptr<PortDevice> ppdev_device();

// Where the machine gets its port device: the kernel's, unless a test puts
// its own maker in place (an empty maker puts the kernel's back).
void use_port_device(std::function<std::unique_ptr<PortDevice>()> maker);
std::unique_ptr<PortDevice> make_port_device();
