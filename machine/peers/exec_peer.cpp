// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/peers/exec_peer.h"
#include "machine/host/child_process.h"
#include "machine/host/messages.h"
#include "machine/pc/hands.h"
#include "machine/peers/gameboy.h"
#include "machine/peers/peer_drivers.h"

#include <algorithm>
#include <cstdio>

namespace {

uint64_t silence_limit_ms = 10'000;

constexpr uint64_t BIT_TIME = NS_PER_SECOND / GAMEBOY_CLOCK_HZ;
// Ignored characters read in one go before a bit time passes.
constexpr int IGNORED_LIMIT = 4096;
// How long a finished peer may take to exit, one told to stop, and one
// killed: PIXOR ends within a second whatever the peer does, and one that
// outlives that is left to the system.
constexpr int FINISHED_EXIT_MS = 500;
constexpr int STOP_GRACE_MS = 200;
constexpr int KILLED_EXIT_MS = 100;

} // namespace

void exec_peer_silence_limit(uint64_t ms) {
    silence_limit_ms = ms;
}

std::unique_ptr<ExecPeer> ExecPeer::start(const std::string &command, bool realtime,
                                          std::string *error) {
    std::unique_ptr<ChildProcess> child = child_start(command, error);
    if (!child) return nullptr;
    std::unique_ptr<ExecPeer> peer(new ExecPeer());
    peer->realtime = realtime;
    peer->child = std::move(child);
    peer->command = command;
    return peer;
}

ExecPeer::~ExecPeer() {
    stop();
}

void ExecPeer::stop() {
    if (child) {
        child->close_pipes();
        // A peer that has finished gets a moment to exit on its own.
        bool exited = child->exited_within(done && !silent ? FINISHED_EXIT_MS : 0);
        if (!exited) {
            child->terminate();
            exited = child->exited_within(STOP_GRACE_MS);
        }
        if (!exited) {
            child->kill();
            child->exited_within(KILLED_EXIT_MS);
        }
        child.reset();
    }
    done = true;
}

uint64_t ExecPeer::next_action_time(uint64_t now) {
    if (done) return NEVER;
    if (!started) {
        if (!wire_listening()) return NEVER;
        started = true;
        next_time = now;
    }
    if (realtime) {
        // In real time the peer sets the pace: act as soon as it has spoken.
        if (next_time > now) return next_time;
        if (input_used < input_filled) return now;
        return child->wait_output(0) ? now : now + 20'000;
    }
    return next_time;
}

int ExecPeer::next_character() {
    uint64_t limit = silence_limit_ms;
    for (uint64_t waited = 0;;) {
        if (input_used < input_filled) return static_cast<unsigned char>(input[input_used++]);
        long got = child->read(input, sizeof input);
        if (got > 0) {
            input_used = 0;
            input_filled = size_t(got);
            continue;
        }
        if (got == CHILD_ENDED) return END;
        // In virtual time the machine waits for the peer, but not for ever,
        // and not once it is shutting down.
        if (realtime || close_requested()) return NOTHING;
        if (waited >= limit) {
            message_line("link peer '%s' said nothing for %llu ms: taken as finished",
                         command.c_str(), static_cast<unsigned long long>(limit));
            silent = true;
            return END;
        }
        int slice = int(std::min<uint64_t>(20, limit - waited));
        child->wait_output(slice);
        waited += uint64_t(slice);
    }
}

void ExecPeer::answer(char level) {
    long wrote = child->write(&level, 1);
    if (wrote == 1 || answers_dropped) return;
    if (wrote != CHILD_NOTHING) {
        done = true;
        return;
    }
    answers_dropped = true;
    message_line("link peer '%s' does not read its answers: answers dropped", command.c_str());
}

void ExecPeer::act(uint64_t now) {
    if (done) return;
    int token = NOTHING;
    for (int ignored = 0; ignored < IGNORED_LIMIT; ++ignored) {
        int c = next_character();
        if (c == END || c == 'q') {
            done = true;
            return;
        }
        if (c == NOTHING || c == '0' || c == '1' || c == '.') {
            token = c;
            break;
        }
    }
    next_time = (realtime ? now : next_time) + BIT_TIME;
    // Nothing usable yet: a bit time passes, as for '.'.
    if (token != '0' && token != '1') return;
    if (realtime) next_time = now;
    wire_clock_pulse(token == '1');
    answer(wire_printer_level() ? '1' : '0');
}

namespace {

std::unique_ptr<LinkPeer> open_exec(const std::string &command, bool realtime,
                                    PeerFailure *failure) {
    std::string reason;
    std::unique_ptr<LinkPeer> peer = ExecPeer::start(command, realtime, &reason);
    if (!peer) failure->unavailable("cannot start link peer '" + command + "': " + reason);
    return peer;
}

} // namespace

const PeerDriver EXEC_DRIVER = {"exec", true, false, open_exec};
