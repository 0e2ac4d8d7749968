#include "machine/peers/exec_peer.h"
#include "machine/peers/peer_drivers.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t BIT_TIME = NS_PER_SECOND / 8192;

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
        int status;
        bool exited = false;
        // A peer that has finished gets a moment to exit on its own.
        for (int wait = 0; done && !exited && wait < 200; ++wait) {
            exited = waitpid(child, &status, WNOHANG) == child;
            if (!exited) usleep(10'000);
        }
        if (!exited && waitpid(child, &status, WNOHANG) != child) {
            kill(child, SIGTERM);
            waitpid(child, &status, 0);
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
        pollfd ready{from_peer, POLLIN, 0};
        return poll(&ready, 1, 0) > 0 ? now : now + 20'000;
    }
    return next_time;
}

void ExecPeer::act(uint64_t now) {
    if (done) return;
    char token = 0;
    for (;;) {
        ssize_t got = read(from_peer, &token, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) token = 'q';
        if (token == '0' || token == '1' || token == '.' || token == 'q') break;
    }
    if (token == 'q') {
        done = true;
        return;
    }
    next_time = (realtime ? now : next_time) + BIT_TIME;
    if (token == '.') return;
    if (realtime) next_time = now;
    wire_clock_pulse(token == '1');
    char answer = wire_printer_level() ? '1' : '0';
    if (write(to_peer, &answer, 1) != 1) done = true;
}

namespace {

std::unique_ptr<LinkPeer> open_exec(const std::string &command, bool realtime, std::string *error) {
    std::string reason;
    std::unique_ptr<LinkPeer> peer = ExecPeer::start(command, realtime, &reason);
    if (!peer) *error = "cannot start link peer '" + command + "': " + reason;
    return peer;
}

} // namespace

const PeerDriver EXEC_DRIVER = {"exec", true, false, 2, open_exec};
