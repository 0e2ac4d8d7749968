// Boot and shutdown, and the passing of time: the virtual clock that moves
// only while the program waits, or the device thread of real time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <immintrin.h>
#include <pthread.h>
#include <sched.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "machine/backend.h"
#include "machine/interrupts.h"
#include "machine/keyboard.h"
#include "machine/port_log.h"
#include "machine/printer.h"

namespace {

// 1193182 Hz / 65536: the timer's 18.2 Hz.
constexpr uint64_t TIMER_PERIOD = 54925493;
constexpr uint64_t QUIET_KEY_HOLD = 100'000'000;

MachineConfig config;
std::atomic<bool> booted{false};

// Owned by whichever thread drives time: the program's in virtual time,
// the device thread in real time.
uint64_t virtual_now = 0;
uint64_t next_timer_tick = TIMER_PERIOD;
size_t next_key = 0;
uint64_t quiet_since = NEVER;
int quiet_step = 0;

// The program's processor stops when the host takes its thread away; a
// PC's processor never did. So after each action a device waits until the
// program has done what it had to and waits again (for an interrupt, a key
// or the mouse), and the time it waits for that does not count as machine
// time: the devices never run ahead of a program that the host held up.
// The program then keeps up if it is fast enough on a processor of its
// own; the benchmark measures how often the devices had to wait. A cable
// with a real Game Boy cannot wait.
constexpr uint64_t PROGRAM_WAIT_LIMIT = 20'000'000;
// Nor does a device act while an interrupt it raised waits for the
// processor: its next edge would merge with the last one.
constexpr uint64_t INTERRUPT_WAIT_LIMIT = 50'000'000;
// Waits shorter than this are not counted as freezes.
constexpr uint64_t FREEZE_COUNTED = 5'000;

std::chrono::steady_clock::time_point real_epoch;
std::thread device_thread;
std::atomic<bool> device_stop{false};
std::atomic<bool> keys_exhausted{false};
std::atomic<uint64_t> program_last_idle{0};
std::atomic<uint64_t> frozen_time{0};
std::atomic<uint64_t> freezes{0};
uint64_t last_device_action = 0; // host time; the device thread's own

uint64_t host_now() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - real_epoch)
                        .count());
}

// Machine time in real time: the host's, less the time the machine stood still.
uint64_t real_now() { return host_now() - frozen_time.load(std::memory_order_relaxed); }

// Waits until the program has been idle since the last action and no
// interrupt waits for it; the wait does not count as machine time.
void wait_for_program() {
    uint64_t start = host_now();
    auto behind = [start](uint64_t now) {
        if (program_last_idle.load(std::memory_order_relaxed) < last_device_action &&
            now - start < PROGRAM_WAIT_LIMIT)
            return true;
        return interrupts_waiting() && now - start < INTERRUPT_WAIT_LIMIT;
    };
    if (!behind(start)) return;
    uint64_t now = start;
    while (!device_stop.load(std::memory_order_relaxed) && behind(now)) {
        if (now - start > 1'000'000)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        else
            _mm_pause();
        now = host_now();
    }
    uint64_t waited = host_now() - start;
    frozen_time.fetch_add(waited, std::memory_order_relaxed);
    if (waited >= FREEZE_COUNTED) freezes.fetch_add(1, std::memory_order_relaxed);
}

uint64_t next_key_time() {
    return next_key < config.keys.size() ? config.keys[next_key].time : NEVER;
}

// The virtual user's space bar: pressed once the link has been quiet for a
// while, released a little later, and ready again after the reception.
uint64_t next_quiet_key_time(uint64_t now) {
    if (!config.press_space_when_quiet) return NEVER;
    bool quiet = wire_listening() && (config.peer == nullptr || config.peer->finished());
    if (quiet_step == 0) {
        if (!quiet) return NEVER;
        if (quiet_since == NEVER) quiet_since = now;
        return quiet_since + config.quiet_press_delay_ns;
    }
    if (quiet_step == 1) return quiet_since + config.quiet_press_delay_ns + QUIET_KEY_HOLD;
    if (!wire_listening()) {
        quiet_step = 0;
        quiet_since = NEVER;
    }
    return NEVER;
}

void press_quiet_key() {
    keyboard_event(quiet_step == 0 ? SCAN_SPACE : uint8_t(SCAN_SPACE | SCAN_RELEASE));
    ++quiet_step;
}

void press_scripted_key() {
    keyboard_event(config.keys[next_key].scan_code);
    if (++next_key == config.keys.size()) keys_exhausted = true;
}

// Runs whatever is due at `now`; returns the time of the next event and
// sets *acted when something happened.
uint64_t run_due_events(uint64_t now, bool *acted) {
    *acted = false;
    if (now >= next_timer_tick) {
        next_timer_tick += TIMER_PERIOD;
        raise_irq(0);
        *acted = true;
    }
    if (next_key_time() <= now) {
        press_scripted_key();
        *acted = true;
    }
    if (next_quiet_key_time(now) <= now) {
        press_quiet_key();
        *acted = true;
    }
    uint64_t peer_time = config.peer ? config.peer->next_action_time(now) : NEVER;
    if (peer_time <= now) {
        config.peer->act(now);
        peer_time = config.peer->next_action_time(now);
        *acted = true;
    }
    return std::min({next_timer_tick, next_key_time(), next_quiet_key_time(now), peer_time});
}

void advance_virtual_time() {
    uint64_t peer_time = config.peer ? config.peer->next_action_time(virtual_now) : NEVER;
    uint64_t key = std::min(next_key_time(), next_quiet_key_time(virtual_now));
    // One event per wait: the timer first, then keys, then the peer.
    if (next_timer_tick <= key && next_timer_tick <= peer_time) {
        virtual_now = next_timer_tick;
        next_timer_tick += TIMER_PERIOD;
        raise_irq(0);
    } else if (key <= peer_time) {
        virtual_now = std::max(virtual_now, key);
        if (next_key_time() == key)
            press_scripted_key();
        else
            press_quiet_key();
    } else {
        virtual_now = std::max(virtual_now, peer_time);
        config.peer->act(virtual_now);
    }
}

void try_realtime_priority() {
    sched_param parameter{};
    parameter.sched_priority = 50;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) != 0)
        std::fprintf(stderr, "pixor: no real-time priority for the link (needs root or "
                             "CAP_SYS_NICE); bits may be late under load\n");
}

void run_device_thread() {
    try_realtime_priority();
    while (!device_stop.load(std::memory_order_relaxed)) {
        wait_for_program();
        uint64_t now = real_now();
        bool acted = false;
        uint64_t next = run_due_events(now, &acted);
        if (acted) last_device_action = host_now();
        uint64_t after = real_now();
        if (next > after + 2'000'000)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        else
            while (real_now() < next && !device_stop.load(std::memory_order_relaxed)) _mm_pause();
    }
}

int read_terminal_key() {
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
    termios raw = saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char key = 0;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return got == 1 ? key : -1;
}

} // namespace

void machine_boot(MachineConfig new_config) {
    config = std::move(new_config);
    if (!config.keys.empty()) config.press_space_when_quiet = false;
    virtual_now = 0;
    next_timer_tick = TIMER_PERIOD;
    next_key = 0;
    quiet_since = NEVER;
    quiet_step = 0;
    keys_exhausted = config.keys.empty();
    pic_reset();
    bios_reset();
    parallel_port_reset();
    printer_reset(config.printer_output);
    port_log_open(config.port_log);
    bios_install_vectors();
    real_epoch = std::chrono::steady_clock::now();
    program_last_idle = 0;
    last_device_action = 0;
    frozen_time = 0;
    freezes = 0;
    booted = true;
    if (config.realtime) {
        device_stop = false;
        device_thread = std::thread(run_device_thread);
    }
}

void machine_shutdown() {
    if (!booted) return;
    if (device_thread.joinable()) {
        device_stop = true;
        device_thread.join();
    }
    if (config.peer) config.peer->stop();
    port_log_close();
    booted = false;
}

uint64_t machine_time() { return config.realtime ? real_now() : virtual_now; }

bool machine_realtime() { return booted && config.realtime; }

LinkPeer *machine_peer() { return booted ? config.peer.get() : nullptr; }

void machine_program_idle() {
    if (config.realtime) program_last_idle.store(host_now(), std::memory_order_relaxed);
}

uint64_t machine_freezes() { return freezes.load(); }

void wait_for_interrupt() {
    if (config.realtime) {
        machine_program_idle();
        _mm_pause();
        return;
    }
    advance_virtual_time();
}

int machine_wait_console_key() {
    if (config.terminal_keys && isatty(STDIN_FILENO)) return read_terminal_key();
    // Keys come through the BIOS buffer, as long as a scripted key may come.
    while (!bios_key_ready()) {
        if (keys_exhausted.load()) return -1;
        wait_for_interrupt();
    }
    return bios_read_key() & 0xFF;
}
