// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/peers/exec_peer.h"
#include "machine/host/messages.h"
#include "machine/pc/hands.h"
#include "machine/peers/gameboy.h"
#include "machine/peers/peer_drivers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Waits up to `ms` for the child to exit.
bool exited_within(pid_t child, int ms) {
    int status;
    for (int waited = 0;; waited += 10) {
        if (waitpid(child, &status, WNOHANG) == child) return true;
        if (waited >= ms) return false;
        usleep(10'000);
    }
}

std::vector<std::string> split_words(const std::string &command) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (char c : command) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

} // namespace

void exec_peer_silence_limit(uint64_t ms) {
    silence_limit_ms = ms;
}

std::unique_ptr<ExecPeer> ExecPeer::start(const std::string &command, bool realtime,
                                          std::string *error) {
    std::vector<std::string> words = split_words(command);
    if (words.empty()) {
        *error = "no command given";
        return nullptr;
    }
    int input[2], output[2], exec_status[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 ||
        pipe2(exec_status, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    std::vector<char *> arguments;
    for (std::string &word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    if (child == 0) {
        // A group of its own: stopping it stops what it started, and the
        // terminal's Ctrl+C goes to PIXOR alone.
        setpgid(0, 0);
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execvp(arguments[0], arguments.data());
        int failure = errno;
        ssize_t ignored = write(exec_status[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    close(exec_status[1]);
    int failure = 0;
    ssize_t got = read(exec_status[0], &failure, sizeof failure);
    close(exec_status[0]);
    if (got == sizeof failure) {
        close(input[1]);
        close(output[0]);
        waitpid(child, nullptr, 0);
        *error = std::strerror(failure);
        return nullptr;
    }
    // A peer that goes away must not take the program with it.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<ExecPeer> peer(new ExecPeer());
    peer->realtime = realtime;
    peer->child = child;
    peer->to_peer = input[1];
    peer->from_peer = output[0];
    peer->command = command;
    fcntl(peer->to_peer, F_SETFL, O_NONBLOCK);
    fcntl(peer->from_peer, F_SETFL, O_NONBLOCK);
    return peer;
}

ExecPeer::~ExecPeer() {
    stop();
}

void ExecPeer::stop() {
    if (to_peer >= 0) close(to_peer);
    if (from_peer >= 0) close(from_peer);
    to_peer = from_peer = -1;
    if (child > 0) {
        // A peer that has finished gets a moment to exit on its own.
        bool exited = exited_within(child, done && !silent ? FINISHED_EXIT_MS : 0);
        if (!exited) {
            kill(-child, SIGTERM);
            exited = exited_within(child, STOP_GRACE_MS);
        }
        if (!exited) {
            kill(-child, SIGKILL);
            exited_within(child, KILLED_EXIT_MS);
        }
        child = -1;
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
        pollfd ready{from_peer, POLLIN, 0};
        return poll(&ready, 1, 0) > 0 ? now : now + 20'000;
    }
    return next_time;
}

int ExecPeer::next_character() {
    uint64_t limit = silence_limit_ms;
    for (uint64_t waited = 0;;) {
        if (input_used < input_filled) return static_cast<unsigned char>(input[input_used++]);
        ssize_t got = read(from_peer, input, sizeof input);
        if (got > 0) {
            input_used = 0;
            input_filled = size_t(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || errno != EAGAIN) return END;
        // In virtual time the machine waits for the peer, but not for ever,
        // and not once it is shutting down.
        if (realtime || close_requested()) return NOTHING;
        if (waited >= limit) {
            message_line("link peer '%s' said nothing for %llu ms: taken as finished",
                         command.c_str(), static_cast<unsigned long long>(limit));
            silent = true;
            return END;
        }
        pollfd ready{from_peer, POLLIN, 0};
        int slice = int(std::min<uint64_t>(20, limit - waited));
        poll(&ready, 1, slice);
        waited += uint64_t(slice);
    }
}

void ExecPeer::answer(char level) {
    ssize_t wrote;
    do wrote = write(to_peer, &level, 1);
    while (wrote < 0 && errno == EINTR);
    if (wrote == 1 || answers_dropped) return;
    if (errno != EAGAIN) {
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
