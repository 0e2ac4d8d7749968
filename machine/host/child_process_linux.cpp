// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a command as a child process joined to the machine by two pipes. child_start splits the
// command into words, forks, and learns over a third pipe whether exec succeeded. Only then does
// it make the parent's pipe ends non-blocking and hand them, with the process id, to a PosixChild,
// which closes them at the latest in its destructor.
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
            // A quote opens a word even when nothing is inside, so '' gives an empty argument, and
            // a"b c"d gives the single word ab cd.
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

class PosixChild : public ChildProcess {
  public:
    PosixChild(pid_t child, int to_child, int from_child)
        : child(child), to_child(to_child), from_child(from_child) {}
    ~PosixChild() override { close_pipes(); }

    long read(char *bytes, size_t size) override {
        for (;;) {
            ssize_t got = ::read(from_child, bytes, size);
            if (got > 0) return long(got);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN) return CHILD_NOTHING;
            // Zero bytes is the end of the output; errors other than the two above count as the
            // end too.
            return CHILD_ENDED;
        }
    }

    bool wait_output(int ms) override {
        pollfd ready{from_child, POLLIN, 0};
        // A hang-up also makes poll return 1, so the end of output counts as ready.
        return poll(&ready, 1, ms) > 0;
    }

    long write(const char *bytes, size_t size) override {
        for (;;) {
            ssize_t wrote = ::write(to_child, bytes, size);
            if (wrote >= 0) return long(wrote);
            if (errno == EINTR) continue;
            return errno == EAGAIN ? CHILD_NOTHING : CHILD_ENDED;
        }
    }

    void close_pipes() override {
        if (to_child >= 0) close(to_child);
        if (from_child >= 0) close(from_child);
        // With -1 stored, the destructor can follow an explicit call without closing a descriptor
        // number since reused.
        to_child = from_child = -1;
    }

    bool exited_within(int ms) override {
        // waitpid reports an exit only once, so it is remembered.
        if (exited) return true;
        int status;
        // With ms = 25 it looks at 0, 10, 20 and 30, then gives up; with 0 it looks once.
        for (int waited = 0;; waited += 10) {
            if (waitpid(child, &status, WNOHANG) == child) return exited = true;
            if (waited >= ms) return false;
            usleep(10'000);
        }
    }

    void terminate() override { ::kill(-child, SIGTERM); }
    void kill() override { ::kill(-child, SIGKILL); }

  private:
    pid_t child;
    int to_child, from_child;
    bool exited = false;
};

} // namespace

std::unique_ptr<ChildProcess> child_start(const std::string &command, std::string *error) {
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
    // These point into words, which must stay unchanged until exec.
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
        ssize_t ignored = ::write(exec_status[1], &failure, sizeof failure);
        (void)ignored;
        // Skips exit handlers and the stdio buffers copied from the parent.
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    // Were this end left open, the read below would never see the end of the pipe after a
    // successful exec.
    close(exec_status[1]);
    int failure = 0;
    ssize_t got = ::read(exec_status[0], &failure, sizeof failure);
    close(exec_status[0]);
    if (got == sizeof failure) {
        close(input[1]);
        close(output[0]);
        waitpid(child, nullptr, 0);
        *error = std::strerror(failure);
        return nullptr;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Each pipe end has its own flags, so the child's ends stay blocking.
    fcntl(input[1], F_SETFL, O_NONBLOCK);
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    return std::make_unique<PosixChild>(child, input[1], output[0]);
}
