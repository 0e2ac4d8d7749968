// SPDX-License-Identifier: GPL-3.0-or-later
// The real cable: the watch on pin 10 that stands in for IRQ 7, the
// register hooks, and putting the port back on every way out.
//
// The watch busy-polls the status register while the program listens: a
// status read is one ioctl of a microsecond or two, so a clock low for half
// a bit (61 us at 8192 Hz) is seen dozens of times, and the handler runs
// within a few microseconds of the edge. The handler's status read gets
// the status read that showed the edge, as if it had run at that moment:
// the Game Boy changes its data line at the next falling edge, which a
// handler held up for half a bit (another thread owning the processor, or
// the host) would otherwise see. Waking on the kernel's interrupt
// ("irq") costs no processor, but a wake-up takes 11-13 us at the median
// and over a bit at worst, against 1 us and under half a bit for polling
// (bench/parport.cpp), and it needs the port's IRQ set up.
#include "machine/peers/parport_link.h"
#include "machine/host/messages.h"
#include "machine/pc/cable.h"
#include "machine/peers/gameboy.h"
#include "machine/peers/peer_drivers.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <immintrin.h>
#include <sstream>
#include <thread>

#include "machine/host/host_clock.h"
#include "machine/host/ppdev_port.h"
#include "machine/host/processor_share.h"
#include "machine/host/realtime_priority.h"
#include "machine/host/signal_hooks.h"

namespace {

// A bit at the Game Boy's clock; the clock is low for the first half.
constexpr uint64_t BIT_NS = NS_PER_SECOND / GAMEBOY_CLOCK_HZ;
constexpr int INTERRUPT_WAIT_US = 10'000;
// A cable with an edge this recent is in the middle of a transfer.
constexpr uint64_t ACTIVE_NS = 10'000'000;
constexpr uint8_t IDLE_CONTROL = 0x0C;
// A signal handler gives port accesses in flight on other threads this long.
constexpr uint64_t IN_FLIGHT_LIMIT_NS = 20'000'000;

enum WatchState { IDLE, LISTENING, STOPPING };

std::atomic<uint64_t> edges{0};
std::atomic<uint64_t> status_samples{0};
std::atomic<uint64_t> unwatched{0};
std::atomic<uint64_t> merged{0};

class ParportLink;
std::atomic<ParportLink *> attached{nullptr};

void put_back_on_signal();

class ParportLink : public LinkPeer {
  public:
    ParportLink(std::unique_ptr<PortDevice> port, std::string path, bool use_irq)
        : device(std::move(port)), path(std::move(path)), use_irq(use_irq) {
        attached.store(this);
        host_hook_ending_signals(put_back_on_signal);
        // The watch spins at real-time priority, so it gets a processor of
        // its own, which the opening thread (and the threads it starts
        // later, the program's among them) then leaves to it. On a
        // processor shared with the watch, the program would wait for it.
        watch_cpu = host_reserve_processor();
        watcher = std::thread([this] { watch(); });
    }
    ~ParportLink() override { stop(); }

    PortRegisters *registers() override { return &port_registers; }
    void data_written(uint8_t value) override { write_data(value); }

    // The cable acts on its own thread, never on the machine's schedule.
    uint64_t next_action_time(uint64_t) override { return NEVER; }
    void act(uint64_t) override {}
    // A Game Boy may always print again.
    bool finished() const override { return false; }

    void stop() override {
        if (stopped) return;
        stopped = true;
        state.store(STOPPING);
        state.notify_all();
        if (watcher.joinable()) watcher.join();
        put_back();
        host_unhook_ending_signals();
        host_return_processor();
        attached.store(nullptr);
        if (unwatched.load() != 0 || merged.load() != 0)
            message_line("the parallel port watch was held up %llu times for longer "
                         "than a bit and %llu clock edges merged: a picture received then may "
                         "be damaged",
                         static_cast<unsigned long long>(unwatched.load()),
                         static_cast<unsigned long long>(merged.load()));
    }

    // Data 0, control idle, released and closed; once only. Safe in a
    // signal handler.
    void put_back() {
        if (released.exchange(true)) return;
        uint64_t start = host_clock_ns();
        while (in_flight.load() != 0 && host_clock_ns() - start < IN_FLIGHT_LIMIT_NS) _mm_pause();
        device->write_data(0);
        device->write_control(IDLE_CONTROL);
        device->release();
        device->close();
    }

    int read_status() {
        return access([this] { return device->read_status(); });
    }

    // The status as the watch saw it at the last edge, once, or as it is.
    int program_read_status() {
        int latched = edge_status.exchange(-1);
        return latched >= 0 ? latched : read_status();
    }

    int write_data(uint8_t value) {
        return access([this, value] { return device->write_data(value); });
    }

    int write_control(uint8_t value) {
        int result = access([this, value] { return device->write_control(value & 0x0F); });
        bool listen = (value & LPT_CONTROL_IRQ_ENABLE) != 0;
        int expected = listen ? IDLE : LISTENING;
        if (state.compare_exchange_strong(expected, listen ? LISTENING : IDLE)) state.notify_all();
        return result;
    }

  private:
    // The program's status reads and control writes reach the device.
    class Registers : public PortRegisters {
      public:
        explicit Registers(ParportLink &link) : link(link) {}
        uint8_t read_status() override {
            int value = link.program_read_status();
            // A port that has gone reads as nothing driven: every line high.
            return value < 0 ? 0xFF : uint8_t(value);
        }
        void write_control(uint8_t value) override { link.write_control(value); }

      private:
        ParportLink &link;
    };
    Registers port_registers{*this};

    // Every device call but those of put_back: none starts once the port
    // has been put back, and put_back waits for those under way.
    template <class Call> int access(Call call) {
        in_flight.fetch_add(1);
        int result = released.load() ? -EBADF : call();
        in_flight.fetch_sub(1);
        if (result < 0 && result != -EBADF && !failure_reported.exchange(true))
            message_line("lost the parallel port %s: %s", path.c_str(), std::strerror(-result));
        return result;
    }

    void watch() {
        if (watch_cpu < 0) {
            message_line("one processor only: the parallel port is watched at "
                         "normal priority; bits may be lost under load");
        } else {
            host_run_on_processor(watch_cpu);
            if (!host_realtime_priority())
                message_line("no real-time priority for the parallel port (needs root, "
                             "CAP_SYS_NICE or an rtprio limit); bits may be late under load");
        }
        for (;;) {
            int now = state.load();
            if (now == STOPPING) return;
            if (now == IDLE) {
                state.wait(IDLE);
                continue;
            }
            if (use_irq)
                watch_by_interrupts();
            else
                watch_by_polling();
        }
    }

    void watch_by_polling() {
        int previous = read_status();
        uint64_t last = host_clock_ns();
        uint64_t last_edge = 0;
        while (state.load(std::memory_order_relaxed) == LISTENING) {
            int status = read_status();
            uint64_t now = host_clock_ns();
            status_samples.fetch_add(1, std::memory_order_relaxed);
            if (status < 0) return idle_after_failure();
            bool edge = (previous & LPT_STATUS_ACK) == 0 && (status & LPT_STATUS_ACK) != 0;
            // A hold-up of a whole bit has most likely hidden a low clock
            // (an edge seen late is harmless: its status was read before
            // the data line changed). It counts while a transfer is under
            // way, or when an edge came during it.
            if (now - last > BIT_NS && (edge || last - last_edge < ACTIVE_NS))
                unwatched.fetch_add(1, std::memory_order_relaxed);
            if (edge) {
                last_edge = now;
                edge_status.store(status);
                deliver_edge();
            }
            previous = status;
            last = now;
        }
        edge_status.store(-1);
    }

    void watch_by_interrupts() {
        access([this] { return device->wait_interrupt(0); }); // edges from before listening
        while (state.load(std::memory_order_relaxed) == LISTENING) {
            int count = access([this] { return device->wait_interrupt(INTERRUPT_WAIT_US); });
            if (count < 0) return idle_after_failure();
            if (count > 1) {
                edges.fetch_add(uint64_t(count - 1), std::memory_order_relaxed);
                merged.fetch_add(uint64_t(count - 1), std::memory_order_relaxed);
            }
            if (count > 0) deliver_edge();
        }
    }

    // A port that fails is not watched again; the program carries on.
    void idle_after_failure() {
        int expected = LISTENING;
        state.compare_exchange_strong(expected, IDLE);
        while (state.load() == IDLE) state.wait(IDLE);
        // Listening again: the next round fails at once and comes back here.
    }

    void deliver_edge() {
        edges.fetch_add(1, std::memory_order_relaxed);
        if (wire_ack_interrupt()) merged.fetch_add(1, std::memory_order_relaxed);
    }

    std::unique_ptr<PortDevice> device;
    std::string path;
    bool use_irq;
    std::atomic<int> state{IDLE};
    std::atomic<bool> released{false};
    std::atomic<int> in_flight{0};
    std::atomic<int> edge_status{-1};
    std::atomic<bool> failure_reported{false};
    std::thread watcher;
    bool stopped = false;
    int watch_cpu = -1;
};

// Before the signal does what it did before.
void put_back_on_signal() {
    if (ParportLink *link = attached.load()) link->put_back();
}

std::string describe_open_failure(PortDevice &device, const std::string &path, int failure) {
    switch (failure) {
    case ENOENT:
    case ENODEV:
    case ENXIO: {
        std::vector<std::string> ports = device.ports();
        if (ports.empty() && !device.driver_loaded())
            return "no parallel port: the ppdev driver is not loaded (as root: modprobe ppdev "
                   "parport_pc)";
        if (ports.empty())
            return "no such device " + path +
                   ": no parallel port found (as root: modprobe "
                   "parport_pc)";
        std::string list;
        for (const std::string &port : ports) list += (list.empty() ? "" : ", ") + port;
        return "no such device " + path + " (parallel ports here: " + list + ")";
    }
    case EACCES:
    case EPERM: {
        std::string group = device.owner_group(path);
        if (group.empty() || group == "root")
            return "permission denied on " + path +
                   ": only root may use it; a udev rule can give it to group lp (see the README)";
        return "permission denied on " + path + ": join the group " + group +
               " (sudo usermod -a -G " + group + " $USER, then log in again)";
    }
    default:
        return "cannot open " + path + ": " + std::strerror(failure);
    }
}

std::string describe_claim_failure(const std::string &path, int failure) {
    switch (failure) {
    case EBUSY:
    case ENXIO:
        return path + " is busy: another program or driver has claimed it (the printer driver? "
                      "as root: rmmod lp)";
    case ENOTTY:
    case EINVAL:
        return path + " is not a parallel port (ppdev) device";
    default:
        return "cannot claim " + path + ": " + std::strerror(failure);
    }
}

} // namespace

std::unique_ptr<LinkPeer> parport_link_open(const std::string &settings, PeerFailure *failure) {
    std::unique_ptr<PortDevice> device = make_port_device();
    // A host that gives no program a port: as wrong as a bad setting.
    if (std::string refusal = device->refusal(); !refusal.empty()) {
        failure->line = refusal;
        return nullptr;
    }
    std::string path;
    bool use_irq = false;
    std::stringstream list(settings);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty()) continue;
        if (item == "irq") {
            use_irq = true;
        } else if (path.empty()) {
            path = item;
        } else {
            failure->line = "unknown parport option '" + item + "' (DEVICE and irq only)";
            return nullptr;
        }
    }
    if (path.empty()) path = "/dev/parport0";
    if (attached.load() != nullptr) {
        failure->unavailable("a parallel port is already in use by this machine");
        return nullptr;
    }
    if (int code = device->open(path)) {
        failure->unavailable(describe_open_failure(*device, path, code));
        return nullptr;
    }
    if (int code = device->claim()) {
        device->close();
        failure->unavailable(describe_claim_failure(path, code));
        return nullptr;
    }
    if (use_irq && device->irq() < 0) {
        device->release();
        device->close();
        failure->unavailable(path + " has no IRQ: set 'options parport_pc io=0x378 irq=7' in "
                                    "/etc/modprobe.d/ and reload parport_pc, or leave out ',irq'");
        return nullptr;
    }
    device->write_data(0);
    edges = 0;
    status_samples = 0;
    unwatched = 0;
    merged = 0;
    return std::make_unique<ParportLink>(std::move(device), path, use_irq);
}

ParportLinkStats parport_link_stats() {
    return {edges.load(), status_samples.load(), unwatched.load(), merged.load()};
}

namespace {

std::unique_ptr<LinkPeer> open_parport(const std::string &settings, bool, PeerFailure *failure) {
    return parport_link_open(settings, failure);
}

} // namespace

// A real Game Boy keeps its own time.
const PeerDriver PARPORT_DRIVER = {"parport", false, true, open_parport};
