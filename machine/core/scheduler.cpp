// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler: machine time, virtual (it moves only while the program
// waits) or real, whose events the halted program or the device thread
// runs (machine/core/scheduler.h).
#include "machine/core/scheduler.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <immintrin.h>
#include <thread>

#include "machine/host/host_clock.h"
#include "machine/host/host_wait.h"
#include "machine/host/messages.h"
#include "machine/host/realtime_priority.h"
#include "machine/instruments/script.h"
#include "machine/instruments/virtual_user.h"
#include "machine/interrupts.h"
#include "machine/pc/hands.h"
#include "machine/pc/pic.h"
#include "machine/pc/pit.h"
#include "machine/pc/processor.h"
#include "machine/pc/program_waits.h"

namespace {

// 1193182 Hz / 65536: the timer's 18.2 Hz.
constexpr uint64_t TIMER_PERIOD = PIT_PERIOD_NS;
// What one call of the mouse driver takes in virtual time.
constexpr uint64_t MOUSE_CALL_TIME = 250'000;

// Everything the scheduler keeps between calls.
struct SchedulerState {
    // As started: the kind of time, and the sources beside the fixed ones.
    bool realtime = false;
    std::atomic<bool> running{false};
    LinkPeer *peer = nullptr;
    bool scripted = false;

    // Virtual time. Owned by whichever thread drives time: the program's
    // in virtual time, the device thread in real time.
    uint64_t virtual_now = 0;
    uint64_t next_timer_tick = TIMER_PERIOD;

    // Real time: the host's clock at the start, the time the machine stood
    // still (waiting for the program, or held at a peer's limit), and how
    // often it did.
    uint64_t real_epoch = 0;
    std::atomic<uint64_t> frozen_time{0};
    // Where a peer stops machine time (machine_time_limit), or NEVER.
    std::atomic<uint64_t> time_limit{NEVER};
    // What is left of the hold's budget, and when it was last refilled
    // (host time). Owned, as the limit, by the thread that runs events.
    uint64_t hold_budget = 0;
    uint64_t hold_refilled_at = 0;
    std::atomic<uint64_t> freezes{0};
    // Machine time of the last event taken ahead of the host's clock.
    std::atomic<uint64_t> ahead_time{0};

    // The program as the devices see it (host times): asleep on purpose,
    // last idle, last halted (0 before the first), and since when an
    // interrupt has waited at its halts (the program's thread's own).
    std::atomic<bool> program_asleep{false};
    std::atomic<uint64_t> program_last_idle{0};
    std::atomic<uint64_t> program_last_halt{0};
    uint64_t halt_interrupt_wait = 0;

    // The device thread: its stop, its last action (host time), and the
    // bell rung when, standing aside, it should look again.
    std::thread device_thread;
    std::atomic<bool> device_stop{false};
    std::atomic<uint64_t> last_device_action{0};
    std::atomic<uint32_t> device_bell{0};
    std::atomic<bool> device_standing_aside{false};
    // Held by the thread that runs events in real time: the device
    // thread's, or the program's while it halts.
    std::atomic<bool> running_events{false};
};
SchedulerState state;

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

// The processor halts in wait_for_interrupt; in real time the program's
// thread then runs the events itself, one per halt as in virtual time,
// each at its time. Sources that keep their own time (the timer, the
// virtual user, the script, a simulated peer) run up to RUN_AHEAD ahead
// of the host's clock, so that their events come in slices and the thread
// sleeps between slices instead of waking for every edge: a wake-up costs
// tens of microseconds of a processor on some hosts. It wakes WAKE_EARLY
// before the next slice's first event, room for the host's latency, and
// spins instead of sleeping when an event is nearer than SPIN_NEAR.
constexpr uint64_t RUN_AHEAD = 4'000'000;
constexpr uint64_t WAKE_EARLY = RUN_AHEAD / 2;
constexpr uint64_t SPIN_NEAR = 50'000;
// A halted program looks again at least this often (a close request
// brings events forward without an interrupt).
constexpr uint64_t LONGEST_HALT = 10'000'000;
// The device thread leaves the events to a program that halted this
// recently, and looks again at least this often.
constexpr uint64_t HALTED_LATELY = 2'000'000;
constexpr uint64_t DEVICE_LOOKS_AGAIN = 10'000'000;
// A peer's hold on machine time is bounded in total: it spends a budget of
// HOLD_BUDGET that refills at a HOLD_REFILL-th of host time, so that over
// any second machine time stands still for at most 0.75 s, and in the long
// run for at most a quarter of the time: a peer can slow the machine down,
// never stop it.
constexpr uint64_t HOLD_BUDGET = 500'000'000;
constexpr uint64_t HOLD_REFILL = 4;

// Rung by a peer's host thread (machine_peer_ready); the device thread
// sleeps on it between events.
std::atomic<uint32_t> peer_bell{0};

uint64_t host_now() {
    return host_clock_ns() - state.real_epoch;
}

// Machine time in real time: the host's, less the time the machine stood
// still, and no further than a peer lets it run. The limit is read first:
// machine_time_limit takes the time beyond it back before lifting it.
uint64_t real_now() {
    uint64_t limit = state.time_limit.load();
    return std::min(host_now() - state.frozen_time.load(), limit);
}

// Machine time in real time: the host's, or that of an event taken ahead.
uint64_t realtime_machine_now() {
    return std::max(real_now(), state.ahead_time.load(std::memory_order_relaxed));
}

// Waits until the program has been idle since the last action and no
// interrupt waits for it; the wait does not count as machine time.
void wait_for_program() {
    uint64_t start = host_now();
    auto behind = [start](uint64_t now) {
        // A program asleep in the mouse driver or a key wait has nothing
        // left to do.
        if (!state.program_asleep.load() &&
            state.program_last_idle.load(std::memory_order_relaxed) <
                state.last_device_action.load() &&
            now - start < PROGRAM_WAIT_LIMIT)
            return true;
        return interrupts_waiting() && now - start < INTERRUPT_WAIT_LIMIT;
    };
    if (!behind(start)) return;
    uint64_t now = start;
    while (!state.device_stop.load(std::memory_order_relaxed) && behind(now)) {
        if (now - start > 1'000'000)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        else
            _mm_pause();
        now = host_now();
    }
    uint64_t waited = host_now() - start;
    state.frozen_time.fetch_add(waited, std::memory_order_relaxed);
    if (waited >= FREEZE_COUNTED) state.freezes.fetch_add(1, std::memory_order_relaxed);
}

uint64_t hold_budget_at(uint64_t host) {
    return std::min(HOLD_BUDGET, state.hold_budget + (host - state.hold_refilled_at) / HOLD_REFILL);
}

// Takes the time held beyond the limit as time that never passed, and out
// of the budget; returns machine time.
uint64_t take_the_hold() {
    uint64_t host = host_now();
    uint64_t unlimited = host - state.frozen_time.load();
    uint64_t now = std::min(unlimited, state.time_limit.load());
    if (unlimited > now) state.frozen_time.fetch_add(unlimited - now);
    uint64_t budget = hold_budget_at(host);
    state.hold_budget = budget - std::min(budget, unlimited - now);
    state.hold_refilled_at = host;
    return now;
}

// Before the events of a turn: a hold that has spent the budget ends.
void bound_the_hold() {
    uint64_t limit = state.time_limit.load();
    if (limit == NEVER) return;
    uint64_t host = host_now();
    uint64_t unlimited = host - state.frozen_time.load();
    if (unlimited <= limit || unlimited - limit < hold_budget_at(host)) return;
    take_the_hold();
    state.time_limit.store(NEVER);
}

uint64_t timer_time(uint64_t) {
    return state.next_timer_tick;
}

void timer_tick(uint64_t) {
    state.next_timer_tick += TIMER_PERIOD;
    raise_irq(0);
}

uint64_t script_time(uint64_t now) {
    return state.scripted ? script_next_time(now) : NEVER;
}

uint64_t peer_time(uint64_t now) {
    return state.peer != nullptr ? state.peer->next_action_time(now) : NEVER;
}

void peer_act(uint64_t now) {
    state.peer->act(now);
}

// What makes machine time eventful, in the order ties are taken.
struct EventSource {
    uint64_t (*next_time)(uint64_t now);
    void (*act)(uint64_t now);
};
const EventSource SOURCES[] = {
    {timer_time, timer_tick},
    {pit_wake_time, pit_wake},
    {scripted_key_time, press_scripted_key},
    {quiet_key_time, press_quiet_key},
    {held_space_time, press_held_space},
    {script_time, script_act},
    {peer_time, peer_act},
};
const EventSource &PEER_SOURCE = SOURCES[std::size(SOURCES) - 1];

const EventSource *next_event(uint64_t now, uint64_t *time) {
    const EventSource *which = &SOURCES[0];
    *time = NEVER;
    for (const EventSource &source : SOURCES) {
        uint64_t at = source.next_time(now);
        if (at < *time) {
            *time = at;
            which = &source;
        }
    }
    return which;
}

// Runs whatever is due at `now`; returns the time of the next event, and
// of the peer's next edge, and sets *acted when something happened.
uint64_t run_due_events(uint64_t now, uint64_t *peer_next, bool *acted) {
    *acted = false;
    for (const EventSource &source : SOURCES)
        if (source.next_time(now) <= now) {
            source.act(now);
            *acted = true;
        }
    uint64_t next;
    next_event(now, &next);
    *peer_next = PEER_SOURCE.next_time(now);
    return next;
}

// One event per wait, so that the program sees each.
void advance_virtual_time() {
    uint64_t time;
    const EventSource *which = next_event(state.virtual_now, &time);
    state.virtual_now = std::max(state.virtual_now, time);
    which->act(state.virtual_now);
}

void pass_virtual_time(uint64_t duration) {
    uint64_t target = state.virtual_now + duration;
    for (;;) {
        uint64_t time;
        const EventSource *which = next_event(state.virtual_now, &time);
        if (time > target) break;
        state.virtual_now = std::max(state.virtual_now, time);
        which->act(state.virtual_now);
    }
    state.virtual_now = target;
}

// The program waits for an interrupt, a key or the mouse.
void program_idle() {
    if (state.realtime) state.program_last_idle.store(host_now(), std::memory_order_relaxed);
}

void ring_device() {
    state.device_bell.fetch_add(1);
    if (state.device_standing_aside.load()) host_wake(state.device_bell);
}

// A program that halts runs the events itself; one asleep in the mouse
// driver or a key wait, or busy for a while, leaves them to the device
// thread.
bool program_runs_events() {
    if (state.program_asleep.load()) return false;
    uint64_t last_halt = state.program_last_halt.load(std::memory_order_relaxed);
    return processor_halted() || (last_halt != 0 && host_now() - last_halt < HALTED_LATELY);
}

void stand_aside() {
    state.device_standing_aside.store(true);
    uint32_t bell = state.device_bell.load();
    if (program_runs_events() && !state.device_stop.load())
        host_wait_while(state.device_bell, bell, host_clock_ns() + DEVICE_LOOKS_AGAIN);
    state.device_standing_aside.store(false);
}

// The halted processor in real time (see RUN_AHEAD).
void halt_in_real_time() {
    uint32_t taken = processor_interrupts_taken();
    program_idle();
    uint64_t host = host_now();
    state.program_last_halt.store(host, std::memory_order_relaxed);
    // An interrupt waiting for the processor holds the events back, as it
    // holds back the device thread, up to the same limit.
    bool interrupt_waits = interrupts_waiting();
    if (!interrupt_waits) state.halt_interrupt_wait = 0;
    if (interrupt_waits && state.halt_interrupt_wait == 0) state.halt_interrupt_wait = host;
    if ((interrupt_waits && host - state.halt_interrupt_wait < INTERRUPT_WAIT_LIMIT) ||
        state.running_events.exchange(true, std::memory_order_acquire)) {
        _mm_pause();
        return;
    }
    bound_the_hold();
    uint64_t paced = real_now();
    uint64_t now = std::max(paced, state.ahead_time.load(std::memory_order_relaxed));
    uint64_t time;
    const EventSource *which = next_event(now, &time);
    bool own_time = which != &PEER_SOURCE || state.peer->keeps_own_time();
    // A source that follows the host acts once due at the present `now`.
    if (time <= (own_time ? paced + RUN_AHEAD : now)) {
        if (own_time && time < paced) {
            // Late: the program was held up, and the machine stood still
            // meanwhile, as when the device thread waits for it.
            state.frozen_time.fetch_add(paced - time, std::memory_order_relaxed);
            if (paced - time >= FREEZE_COUNTED)
                state.freezes.fetch_add(1, std::memory_order_relaxed);
        }
        now = std::max(time, realtime_machine_now());
        state.ahead_time.store(now, std::memory_order_relaxed);
        which->act(now);
        state.last_device_action.store(host_now());
        state.running_events.store(false, std::memory_order_release);
        return;
    }
    state.running_events.store(false, std::memory_order_release);
    uint64_t sleep = own_time ? time - WAKE_EARLY - paced : time - now;
    if (sleep < SPIN_NEAR) {
        _mm_pause();
        return;
    }
    processor_halt(taken, host_clock_ns() + std::min(sleep, LONGEST_HALT));
}

void run_device_thread() {
    if (!host_realtime_priority())
        message_line("no real-time priority for the link (needs root or "
                     "CAP_SYS_NICE); bits may be late under load");
    while (!state.device_stop.load(std::memory_order_relaxed)) {
        if (program_runs_events()) {
            stand_aside();
            continue;
        }
        wait_for_program();
        if (state.running_events.exchange(true, std::memory_order_acquire)) {
            _mm_pause();
            continue;
        }
        uint32_t bell = peer_bell.load();
        bound_the_hold();
        uint64_t now = realtime_machine_now();
        uint64_t peer_next;
        bool acted = false;
        uint64_t next = run_due_events(now, &peer_next, &acted);
        if (acted) state.last_device_action.store(host_now());
        state.running_events.store(false, std::memory_order_release);
        uint64_t after = realtime_machine_now();
        // Only the peer's edges need the spin's precision: near one, spin.
        // Otherwise sleep, in spans short enough that a change from another
        // thread (the port starting to listen, a close) is seen within
        // milliseconds.
        uint64_t wake = std::min(next, peer_next - std::min<uint64_t>(peer_next, 1'000'000));
        if (peer_next > after + 2'000'000 && wake > after)
            host_wait_while(peer_bell, bell,
                            host_clock_ns() + std::min<uint64_t>(wake - after, 10'000'000));
        else
            while (realtime_machine_now() < next &&
                   !state.device_stop.load(std::memory_order_relaxed))
                _mm_pause();
    }
}

uint64_t now_in_machine_time() {
    return state.realtime ? realtime_machine_now() : state.virtual_now;
}

bool time_is_real() {
    return state.running && state.realtime;
}

void limit_machine_time(uint64_t limit) {
    if (!state.realtime) return;
    uint64_t now = take_the_hold();
    state.time_limit.store(state.hold_budget > 0 ? std::max(limit, now) : NEVER);
}

// A peer's host thread has something: the device thread and a halted
// processor look again at once.
void peer_ready() {
    peer_bell.fetch_add(1);
    host_wake(peer_bell);
    processor_wake();
}

void halt() {
    if (state.realtime) {
        halt_in_real_time();
        return;
    }
    advance_virtual_time();
}

void mouse_call(bool reads_position) {
    if (state.realtime)
        program_idle();
    else
        pass_virtual_time(MOUSE_CALL_TIME);
    // The virtual user cannot use a mouse: the run is over once the
    // program needs one.
    if (reads_position && virtual_user_taps_when_quiet()) machine_request_close();
}

void sleeping(bool asleep) {
    if (!state.realtime) return;
    state.program_last_idle.store(host_now(), std::memory_order_relaxed);
    state.program_asleep.store(asleep);
    if (asleep) ring_device();
}

} // namespace

void scheduler_start(bool realtime_clock, LinkPeer *link_peer, bool script, int (*console_key)()) {
    state.realtime = realtime_clock;
    state.peer = link_peer;
    state.scripted = script;
    state.virtual_now = 0;
    state.next_timer_tick = TIMER_PERIOD;
    state.program_asleep = false;
    state.real_epoch = host_clock_ns();
    state.program_last_idle = 0;
    state.last_device_action = 0;
    state.running_events = false;
    state.ahead_time = 0;
    state.program_last_halt = 0;
    state.halt_interrupt_wait = 0;
    state.frozen_time = 0;
    state.time_limit = NEVER;
    state.hold_budget = HOLD_BUDGET;
    state.hold_refilled_at = 0;
    state.freezes = 0;
    state.running = true;
    install_time_source({now_in_machine_time, time_is_real, limit_machine_time, peer_ready});
    program_waits_install({halt, mouse_call, sleeping, console_key});
    if (state.realtime) {
        state.device_stop = false;
        state.device_thread = std::thread(run_device_thread);
    }
}

void scheduler_stop() {
    if (state.device_thread.joinable()) {
        state.device_stop = true;
        ring_device();
        if (state.device_thread.get_id() == std::this_thread::get_id())
            state.device_thread.detach(); // exit() called from a device's own thread
        else
            state.device_thread.join();
    }
    state.running = false;
}

uint64_t machine_freezes() {
    return state.freezes.load();
}
