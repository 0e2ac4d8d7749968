// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_ppdev.h"

#include <cerrno>
#include <chrono>
#include <immintrin.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "machine/host/realtime_priority.h"
#include "machine/parallel_port.h"

// How long before an edge the Game Boy stops sleeping and spins.
constexpr uint64_t SPIN_BEFORE_EDGE = 20'000;

void FakePortPins::drive(bool clock_high, bool serial_out) {
    uint8_t before = status.load();
    uint8_t after =
        uint8_t((before & ~(LPT_STATUS_ACK | LPT_STATUS_PAPER_END)) |
                (clock_high ? LPT_STATUS_ACK : 0) | (serial_out ? LPT_STATUS_PAPER_END : 0));
    bool rising = (before & LPT_STATUS_ACK) == 0 && clock_high;
    // The time goes first, so that whoever sees the edge sees its time.
    if (rising) last_edge_ns.store(host_clock_ns());
    status.store(after);
    changes.fetch_add(1);
    if (!rising) return;
    edges.fetch_add(1);
    interrupts.fetch_add(1);
    int fd = interrupt_fd.load();
    if (fd >= 0) {
        uint64_t one = 1;
        ssize_t ignored = ::write(fd, &one, sizeof one);
        (void)ignored;
    }
}

uint8_t FakePortPins::read() {
    // The count first: a read that sees it also sees the lines it counts.
    uint64_t change = changes.load();
    uint8_t value = status.load();
    uint64_t seen_so_far = change_seen.load();
    while (seen_so_far < change && !change_seen.compare_exchange_weak(seen_so_far, change)) {
    }
    status_reads.fetch_add(1, std::memory_order_relaxed);
    return value;
}

void FakeDataLog::append(uint8_t value) {
    size_t index = count.fetch_add(1);
    if (index < bytes.size()) bytes[index] = value;
}

std::vector<uint8_t> FakeDataLog::values() const {
    size_t used = std::min(count.load(), bytes.size());
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(used));
}

FakePortDevice::FakePortDevice(FakePortPins *pins, FakePortSetup setup)
    : pins(pins), setup(std::move(setup)) {}

FakePortDevice::~FakePortDevice() {
    if (event_fd >= 0) {
        pins->interrupt_fd.store(-1);
        ::close(event_fd);
    }
}

void FakePortDevice::spend_access() {
    if (setup.access_ns == 0) return;
    uint64_t start = host_clock_ns();
    while (host_clock_ns() - start < setup.access_ns) _mm_pause();
}

int FakePortDevice::open(const std::string &) {
    if (setup.open_error != 0) return setup.open_error;
    pins->opened.store(true);
    return 0;
}

int FakePortDevice::claim() {
    if (setup.claim_error != 0) return setup.claim_error;
    pins->claimed.store(true);
    return 0;
}

void FakePortDevice::release() {
    if (pins->claimed.exchange(false)) pins->releases.fetch_add(1);
}

void FakePortDevice::close() {
    release(); // as the kernel does for a port still claimed
    pins->opened.store(false);
}

int FakePortDevice::read_status() {
    if (!pins->claimed.load()) return -EINVAL;
    spend_access();
    return pins->read();
}

int FakePortDevice::write_data(uint8_t value) {
    if (!pins->claimed.load()) return -EINVAL;
    spend_access();
    pins->data.store(value);
    pins->data_writes.fetch_add(1, std::memory_order_relaxed);
    if (setup.data_log != nullptr) setup.data_log->append(value);
    return 0;
}

int FakePortDevice::write_control(uint8_t value) {
    if (!pins->claimed.load()) return -EINVAL;
    spend_access();
    // As the driver: bits 0-3 only.
    pins->control.store(uint8_t(value & 0x0F));
    pins->control_writes.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

int FakePortDevice::wait_interrupt(int timeout_us) {
    if (!pins->claimed.load()) return -EINVAL;
    if (event_fd < 0) {
        event_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (event_fd < 0) return -errno;
        pins->interrupt_fd.store(event_fd);
    }
    uint64_t drained;
    int count = pins->interrupts.exchange(0);
    if (count == 0 && timeout_us > 0) {
        pollfd ready{event_fd, POLLIN, 0};
        timespec timeout{timeout_us / 1'000'000, long(timeout_us % 1'000'000) * 1000};
        ppoll(&ready, 1, &timeout, nullptr);
        count = pins->interrupts.exchange(0);
    }
    while (::read(event_fd, &drained, sizeof drained) > 0) {
    }
    if (count > 0) spend_access();
    return count;
}

PinGameBoy::PinGameBoy(FakePortPins *pins, GameBoyOptions new_options, bool hold_unread_phases)
    : pins(pins), options(std::move(new_options)), hold_unread_phases(hold_unread_phases) {
    print_bytes = gameboy_print_bytes(options, &packets);
}

PinGameBoy::~PinGameBoy() {
    abandon();
    join();
}

void PinGameBoy::start() {
    thread = std::thread([this] { run(); });
}

void PinGameBoy::join() {
    if (thread.joinable()) thread.join();
}

void PinGameBoy::abandon() {
    abandoned.store(true);
}

// Sleeps most of the way and spins the last stretch: a Game Boy has a
// processor of its own, and on a machine of two the program must not wait
// behind a spinning Game Boy for its share of the other one.
void PinGameBoy::wait_until(uint64_t time) {
    uint64_t now = host_clock_ns();
    if (time > now + SPIN_BEFORE_EDGE)
        std::this_thread::sleep_for(std::chrono::nanoseconds(time - now - SPIN_BEFORE_EDGE));
    while (host_clock_ns() < time) _mm_pause();
}

void PinGameBoy::clock_phase(bool high, bool level, uint64_t *next, uint8_t *reading) {
    const uint64_t half = NS_PER_SECOND / options.clock_hz / 2;
    wait_until(*next);
    if (hold_unread_phases && !pins->seen()) {
        ++held;
        uint64_t limit = host_clock_ns() + 50'000'000;
        while (!pins->seen() && host_clock_ns() < limit) _mm_pause();
    }
    uint64_t now = host_clock_ns();
    if (now > *next + half) ++late;
    // Serial in is read at the rising edge, before the edge reaches the PC.
    if (high) *reading = uint8_t(*reading << 1 | (pins->serial_in() ? 1 : 0));
    pins->drive(high, level);
    // A phase stretched by a hold-up is followed by a whole one.
    *next = std::max(*next, now) + half;
}

void PinGameBoy::run() {
    // A Game Boy is hardware of its own: other work on the host must not
    // hold its clock up (where the host grants real-time priority).
    host_realtime_priority();
    // Wakes from its sleeps within microseconds, not the default 50.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    for (int print = 0; print < options.prints && !abandoned.load(); ++print) {
        while (!wire_listening() && !abandoned.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        uint64_t next =
            host_clock_ns() + (print == 0 ? options.start_delay_ns : options.print_gap_ns);
        for (size_t index = 0; index < print_bytes.size() && !abandoned.load(); ++index) {
            uint8_t byte = print_bytes[index];
            uint8_t reading = 0;
            for (int bit = 0; bit < 8; ++bit) {
                bool level = (byte >> (7 - bit)) & 1;
                clock_phase(false, level, &next, &reading);
                clock_phase(true, level, &next, &reading);
            }
            sent_bytes.push_back(byte);
            read_bytes.push_back(reading);
            bool packet_ends = false;
            for (const PacketSpan &packet : packets)
                if (packet.first == index + 1) packet_ends = true;
            next += packet_ends ? options.packet_gap_ns : options.byte_gap_ns;
        }
    }
}

std::vector<GameBoy::Answer> PinGameBoy::answers() const {
    std::vector<GameBoy::Answer> result;
    for (size_t base = 0; base + print_bytes.size() <= read_bytes.size();
         base += print_bytes.size())
        for (const PacketSpan &packet : packets) {
            size_t last = base + packet.first + packet.length - 1;
            result.push_back({packet.command, read_bytes[last - 1], read_bytes[last]});
        }
    return result;
}
