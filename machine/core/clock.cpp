// Boot and shutdown, and the passing of time: the virtual clock that moves
// only while the program waits, or the device thread of real time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <immintrin.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "machine/backend.h"
#include "machine/display.h"
#include "machine/interrupts.h"
#include "machine/keyboard.h"
#include "machine/instruments/port_log.h"
#include "machine/power.h"
#include "machine/peers/printer.h"
#include "machine/instruments/script.h"

namespace {

// 1193182 Hz / 65536: the timer's 18.2 Hz.
constexpr uint64_t TIMER_PERIOD = 54925493;
constexpr uint64_t QUIET_KEY_HOLD = 100'000'000;
// A key held down repeats its make code, ten times a second.
constexpr uint64_t TYPEMATIC_PERIOD = 100'000'000;
// What one call of the mouse driver takes in virtual time.
constexpr uint64_t MOUSE_CALL_TIME = 250'000;

MachineConfig config;
std::atomic<bool> booted{false};

// Owned by whichever thread drives time: the program's in virtual time,
// the device thread in real time.
uint64_t virtual_now = 0;
uint64_t next_timer_tick = TIMER_PERIOD;
size_t next_key = 0;
uint64_t quiet_since = NEVER;
int quiet_step = 0;
uint64_t next_held_space = NEVER;

std::atomic<bool> closed{false};
std::atomic<bool> program_sleeping{false};
bool display_opened = false;

// The program's processor stops when the host takes its thread away; a
// PC's processor never did. So after each action a device waits until the
// program has done what it had to and waits again (for an interrupt, a key
// or the mouse), and the time it waits for that does not count as machine
// time: the devices never run ahead of a program that the host held up.
// The program then keeps up if it is fast enough on a processor of its
// own; the benchmark measures how often the devices had to wait. A cable
// with a real Game Boy cannot wait.
constexpr uint64_t PROGRAM_WAIT_LIMIT = 500'000'000;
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
uint64_t real_now() {
    return host_now() - frozen_time.load(std::memory_order_relaxed);
}

// Waits until the program has been idle since the last action and no
// interrupt waits for it; the wait does not count as machine time.
void wait_for_program() {
    uint64_t start = host_now();
    auto behind = [start](uint64_t now) {
        // A program asleep in the mouse driver or a key wait has nothing
        // left to do.
        if (!program_sleeping.load() &&
            program_last_idle.load(std::memory_order_relaxed) < last_device_action &&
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

// Once the window is closed the space bar is held down for good.
uint64_t next_held_space_time(uint64_t now) {
    if (!closed.load()) return NEVER;
    if (next_held_space == NEVER) next_held_space = now;
    return next_held_space;
}

void press_held_space() {
    keyboard_event(SCAN_SPACE);
    next_held_space += TYPEMATIC_PERIOD;
}

// What makes machine time eventful, in the order ties are taken.
enum Source { TIMER, SCRIPTED_KEY, QUIET_KEY, HELD_SPACE, SCRIPT, PEER, SOURCES };

uint64_t source_time(int source, uint64_t now) {
    switch (source) {
    case TIMER:
        return next_timer_tick;
    case SCRIPTED_KEY:
        return next_key_time();
    case QUIET_KEY:
        return next_quiet_key_time(now);
    case HELD_SPACE:
        return next_held_space_time(now);
    case SCRIPT:
        return config.scripted ? script_next_time(now) : NEVER;
    default:
        return config.peer ? config.peer->next_action_time(now) : NEVER;
    }
}

void run_source(int source, uint64_t now) {
    switch (source) {
    case TIMER:
        next_timer_tick += TIMER_PERIOD;
        raise_irq(0);
        break;
    case SCRIPTED_KEY:
        press_scripted_key();
        break;
    case QUIET_KEY:
        press_quiet_key();
        break;
    case HELD_SPACE:
        press_held_space();
        break;
    case SCRIPT:
        script_act(now);
        break;
    default:
        config.peer->act(now);
        break;
    }
}

uint64_t next_event(uint64_t now, int *which) {
    uint64_t best = NEVER;
    *which = TIMER;
    for (int source = 0; source < SOURCES; ++source) {
        uint64_t time = source_time(source, now);
        if (time < best) {
            best = time;
            *which = source;
        }
    }
    return best;
}

// Runs whatever is due at `now`; returns the time of the next event, and
// of the peer's next edge, and sets *acted when something happened.
uint64_t run_due_events(uint64_t now, uint64_t *peer_next, bool *acted) {
    *acted = false;
    for (int source = 0; source < SOURCES; ++source)
        if (source_time(source, now) <= now) {
            run_source(source, now);
            *acted = true;
        }
    int which;
    uint64_t next = next_event(now, &which);
    *peer_next = source_time(PEER, now);
    return next;
}

// One event per wait, so that the program sees each.
void advance_virtual_time() {
    int which;
    uint64_t time = next_event(virtual_now, &which);
    virtual_now = std::max(virtual_now, time);
    run_source(which, virtual_now);
}

void pass_virtual_time(uint64_t duration) {
    uint64_t target = virtual_now + duration;
    for (;;) {
        int which;
        uint64_t time = next_event(virtual_now, &which);
        if (time > target) break;
        virtual_now = std::max(virtual_now, time);
        run_source(which, virtual_now);
    }
    virtual_now = target;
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
        uint64_t peer_next;
        bool acted = false;
        uint64_t next = run_due_events(now, &peer_next, &acted);
        if (acted) last_device_action = host_now();
        uint64_t after = real_now();
        // Only the peer's edges need the spin's precision: near one, spin.
        // Otherwise sleep, in spans short enough that a change from another
        // thread (the port starting to listen, a close) is seen within
        // milliseconds.
        uint64_t wake = std::min(next, peer_next - std::min<uint64_t>(peer_next, 1'000'000));
        if (peer_next > after + 2'000'000 && wake > after)
            std::this_thread::sleep_for(
                std::chrono::nanoseconds(std::min<uint64_t>(wake - after, 10'000'000)));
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

bool machine_boot(MachineConfig new_config, std::string *error) {
    // A program may end with exit() (a missing background image does):
    // the machine's threads stop before anything static is torn down.
    static bool shutdown_registered = false;
    if (!shutdown_registered) std::atexit(machine_shutdown);
    shutdown_registered = true;
    config = std::move(new_config);
    // The virtual user stands in only for a user who is not there.
    if (!config.keys.empty() || config.scripted || config.window)
        config.press_space_when_quiet = false;
    if (config.window) config.realtime = true;
    virtual_now = 0;
    next_timer_tick = TIMER_PERIOD;
    next_key = 0;
    quiet_since = NEVER;
    quiet_step = 0;
    next_held_space = NEVER;
    closed = false;
    program_sleeping = false;
    keys_exhausted = config.keys.empty();
    pic_reset();
    bios_reset();
    parallel_port_reset();
    printer_reset(config.printer_output);
    port_log_open(config.port_log);
    video_reset();
    mouse_driver_reset();
    bios_install_vectors();
    script_start(config.scripted ? &config.steps : nullptr, 0);
    if (config.window) {
        std::string reason;
        DisplayOptions options;
        options.square_pixels = config.square_pixels;
        options.fullscreen = config.fullscreen;
        if (!display_open(options, &reason)) {
            if (error != nullptr) *error = "cannot open a window: " + reason;
            config.peer.reset();
            return false;
        }
        display_opened = true;
    }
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
    return true;
}

void machine_shutdown() {
    if (!booted) return;
    if (device_thread.joinable()) {
        device_stop = true;
        if (device_thread.get_id() == std::this_thread::get_id())
            device_thread.detach(); // exit() called from a device's own thread
        else
            device_thread.join();
    }
    if (display_opened) display_close();
    display_opened = false;
    if (config.peer) config.peer->stop();
    port_log_close();
    booted = false;
}

uint64_t machine_time() {
    return config.realtime ? real_now() : virtual_now;
}

bool machine_realtime() {
    return booted && config.realtime;
}

LinkPeer *machine_peer() {
    return booted ? config.peer.get() : nullptr;
}

void machine_program_idle() {
    if (config.realtime) program_last_idle.store(host_now(), std::memory_order_relaxed);
}

void machine_program_sleeping(bool sleeping) {
    if (!config.realtime) return;
    program_last_idle.store(host_now(), std::memory_order_relaxed);
    program_sleeping.store(sleeping);
}

uint64_t machine_freezes() {
    return freezes.load();
}

void wait_for_interrupt() {
    if (config.realtime) {
        machine_program_idle();
        _mm_pause();
        return;
    }
    advance_virtual_time();
}

void machine_mouse_call(bool reads_position) {
    if (config.realtime)
        machine_program_idle();
    else
        pass_virtual_time(MOUSE_CALL_TIME);
    // The virtual user cannot use a mouse: the run is over once the
    // program needs one.
    if (reads_position && config.press_space_when_quiet) machine_request_close();
}

void machine_request_close() {
    if (closed.exchange(true)) return;
    mouse_host_wake();
}

bool close_requested() {
    return closed.load();
}

namespace {

// The window's keys, or the terminal's when standard input is one; the
// thread sleeps between looks.
int wait_window_key() {
    bool terminal = isatty(STDIN_FILENO) != 0;
    bool raw_mode = false;
    termios saved{};
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        raw_mode = true;
        termios raw = saved;
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    } else {
        terminal = false;
    }
    machine_program_sleeping(true);
    int key = -1;
    for (;;) {
        if (bios_key_ready()) {
            key = bios_read_key() & 0xFF;
            break;
        }
        if (closed.load()) break;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (terminal && poll(&input, 1, 5) > 0) {
            unsigned char byte = 0;
            if (read(STDIN_FILENO, &byte, 1) == 1) {
                key = byte;
                break;
            }
            terminal = false;
        } else if (!terminal) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    machine_program_sleeping(false);
    if (raw_mode) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return key;
}

} // namespace

int machine_wait_console_key() {
    if (config.window) return wait_window_key();
    if (config.terminal_keys && isatty(STDIN_FILENO)) return read_terminal_key();
    // Keys come through the BIOS buffer, as long as a scripted key may come.
    while (!bios_key_ready()) {
        bool key_may_come = !keys_exhausted.load() || (config.scripted && !script_finished());
        if (closed.load() || !key_may_come) return -1;
        wait_for_interrupt();
    }
    return bios_read_key() & 0xFF;
}
