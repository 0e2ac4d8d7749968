// SPDX-License-Identifier: GPL-3.0-or-later
// The cable on the parallel port, as the port's side offers it: the pins
// (machine/parallel_port.h), the wire as the far end sees it, and the
// interfaces of what plugs into the port. Peers and instruments see the PC
// through this header, machine/pc/hands.h and machine/pc/machine_time.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "machine/parallel_port.h"
#include "machine/pc/machine_time.h"

// The cable, as the peer at its other end sees it.
bool wire_printer_level();         // pin 2, data register bit 0
void wire_clock_pulse(bool level); // a clock edge on pin 10, serial out on pin 12
bool wire_listening();             // control bit 4: the port raises IRQ 7
// A real port's -ACK rose while it listens: IRQ 7, with the pins as the
// real port's registers read them. True when the last edge's request was
// not yet taken, so that this one merges with it.
bool wire_ack_interrupt();

// Something on the port's pins, attached at boot.
class PortAttachment {
  public:
    virtual ~PortAttachment() = default;
    // Every data register write, on the thread of the writer.
    virtual void data_written(uint8_t /*value*/) {}
    // True while it drives pin 12 (status bit 5) high.
    virtual bool drives_serial_in() const { return false; }
};

// A real port behind the registers: it takes the data writes (as an
// attachment), gives the status and takes the control writes.
class PortRegisters : public PortAttachment {
  public:
    virtual uint8_t read_status() = 0;
    virtual void write_control(uint8_t value) = 0;
};

// Whatever is plugged into the far end of the cable.
class LinkPeer : public PortAttachment {
  public:
    // Machine time of the peer's next action, or NEVER (for now).
    virtual uint64_t next_action_time(uint64_t now) = 0;
    virtual void act(uint64_t now) = 0;
    // True once the peer will never act again.
    virtual bool finished() const = 0;
    // True when its actions follow its own clock alone, never the host's
    // (a simulated device): in real time the machine may then take them a
    // little ahead of the host's clock, a slice at a time.
    virtual bool keeps_own_time() const { return false; }
    // The machine is shutting down.
    virtual void stop() {}
    // Before stop(): finishes the work it was given, or, once give_up()
    // says so (the run ends by a signal), stops where its device is left
    // usable.
    virtual void settle(const std::function<bool()> & /*give_up*/) {}
    // A real port, when the peer is one.
    virtual PortRegisters *registers() { return nullptr; }
};
