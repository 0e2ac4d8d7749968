// SPDX-License-Identifier: GPL-3.0-or-later
// A parallel port in memory behind the PortDevice interface, for tests and
// benchmarks, and a Game Boy that drives its pins in real time.
//
// FakePortPins holds lock-free atomics only: it may sit in memory shared
// with a forked child, and the device may be used from a signal handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "machine/host/host_clock.h"
#include "machine/host/ppdev_port.h"
#include "machine/peers/gameboy.h"

struct FakePortPins {
    std::atomic<uint8_t> status{0x47}; // pin 10 high, bits 0-2 read 1
    std::atomic<uint8_t> data{0};
    std::atomic<uint8_t> control{0x0C};
    std::atomic<bool> opened{false};
    std::atomic<bool> claimed{false};
    std::atomic<int> releases{0};
    std::atomic<uint64_t> status_reads{0};
    std::atomic<uint64_t> data_writes{0};
    std::atomic<uint64_t> control_writes{0};
    // Interrupts counted since the last take, and all rising edges.
    std::atomic<int> interrupts{0};
    std::atomic<uint64_t> edges{0};
    // steady_clock time of the last rising edge on pin 10, in ns.
    std::atomic<uint64_t> last_edge_ns{0};
    // Woken at each rising edge once a waiter uses it (an eventfd).
    std::atomic<int> interrupt_fd{-1};
    // Changes of the cable's lines so far, and the latest of them that a
    // status read has seen.
    std::atomic<uint64_t> changes{0};
    std::atomic<uint64_t> change_seen{0};

    // The cable's side: pin 10 (the clock) and pin 12 (serial out). A
    // rising edge on pin 10 counts as the port's interrupt.
    void drive(bool clock_high, bool serial_out);
    // Pin 2: data register bit 0.
    bool serial_in() const { return (data.load() & 1) != 0; }
    // True once a status read has seen the lines as last driven.
    bool seen() const { return change_seen.load() >= changes.load(); }
    // A status read, as the device makes it.
    uint8_t read();
};

// Every data register write, in order, from any thread; read it once the
// writers have stopped.
class FakeDataLog {
  public:
    explicit FakeDataLog(size_t capacity) : bytes(capacity) {}
    void append(uint8_t value);
    std::vector<uint8_t> values() const;
    bool overflowed() const { return count.load() > bytes.size(); }

  private:
    std::vector<uint8_t> bytes;
    std::atomic<size_t> count{0};
};

struct FakePortSetup {
    // The errno values that open and claim give; 0 for success.
    int open_error = 0;
    int claim_error = 0;
    bool driver_loaded = true;
    std::vector<std::string> ports{"/dev/parport0"};
    std::string group = "lp";
    int irq = 7;
    // What each register access takes, spent spinning (a ppdev ioctl on a
    // PC takes one or two microseconds).
    uint64_t access_ns = 0;
    FakeDataLog *data_log = nullptr;
};

class FakePortDevice : public PortDevice {
  public:
    FakePortDevice(FakePortPins *pins, FakePortSetup setup);
    ~FakePortDevice() override;
    int open(const std::string &path) override;
    int claim() override;
    void release() override;
    void close() override;
    int read_status() override;
    int write_data(uint8_t value) override;
    int write_control(uint8_t value) override;
    int wait_interrupt(int timeout_us) override;
    int irq() override { return setup.irq; }
    bool driver_loaded() override { return setup.driver_loaded; }
    std::vector<std::string> ports() override { return setup.ports; }
    std::string owner_group(const std::string &) override { return setup.group; }

  private:
    void spend_access();
    FakePortPins *pins;
    FakePortSetup setup;
    int event_fd = -1;
};

// A Game Boy printing to the fake port as a camera prints (the packets of
// machine/gameboy.h), clocking in real time on its own thread and waiting
// for no one: at each bit it drops pin 10 and puts its bit on pin 12, and
// half a bit later reads pin 2 and raises pin 10. Each print starts once
// the program listens (control bit 4). Its thread runs at real-time
// priority when the host allows it, so that a load does not delay it.
//
// A test on a shared host may hold back each phase of the clock until a
// status read has seen it: the host stops threads for a tenth of a
// millisecond now and then, which no PC did, and an edge the watch never
// had the chance to see is the host's doing. Held phases are counted.
class PinGameBoy {
  public:
    PinGameBoy(FakePortPins *pins, GameBoyOptions options, bool hold_unread_phases = false);
    ~PinGameBoy();
    void start();
    void join();
    // Gives up at once: no further bits.
    void abandon();

    const std::vector<uint8_t> &sent() const { return sent_bytes; }
    const std::vector<uint8_t> &read() const { return read_bytes; }
    std::vector<GameBoy::Answer> answers() const;
    // Edges that came more than half a bit after their time, the Game Boy
    // itself having been held up (harmless to the receiver: a slower clock).
    uint64_t late_edges() const { return late; }
    uint64_t held_phases() const { return held; }

  private:
    void run();
    void wait_until(uint64_t time);
    // One phase of the clock: pin 10 goes to `high` at *next or later.
    void clock_phase(bool high, bool level, uint64_t *next, uint8_t *reading);
    FakePortPins *pins;
    GameBoyOptions options;
    std::vector<uint8_t> print_bytes;
    std::vector<PacketSpan> packets;
    std::vector<uint8_t> sent_bytes;
    std::vector<uint8_t> read_bytes;
    bool hold_unread_phases;
    uint64_t late = 0;
    uint64_t held = 0;
    std::atomic<bool> abandoned{false};
    std::thread thread;
};
