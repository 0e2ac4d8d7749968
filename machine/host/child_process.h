// SPDX-License-Identifier: GPL-3.0-or-later
// A program the machine starts, talking over its standard input and
// output, which are pipes that never block the machine.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

constexpr long CHILD_NOTHING = -1, CHILD_ENDED = -2;

class ChildProcess {
  public:
    virtual ~ChildProcess() = default;
    // Without waiting: the bytes read, CHILD_NOTHING when none has come,
    // CHILD_ENDED at the end of its output.
    virtual long read(char *bytes, size_t size) = 0;
    // Waits at most `ms` for output (or its end); true once it is there.
    virtual bool wait_output(int ms) = 0;
    // Without waiting: the bytes written, CHILD_NOTHING when its input is
    // full, CHILD_ENDED once it reads no more.
    virtual long write(const char *bytes, size_t size) = 0;
    // Both pipes closed: it reads the end of its input.
    virtual void close_pipes() = 0;
    // Whether it exits within `ms` (0: whether it has exited).
    virtual bool exited_within(int ms) = 0;
    // Asks it, and what it started, to end (SIGTERM to its process group;
    // on Windows Ctrl+Break to its console process group).
    virtual void terminate() = 0;
    // Ends it and what it started (SIGKILL; on Windows its job object).
    virtual void kill() = 0;
};

// Starts the command: on Linux split at blanks (quotes group words; no
// shell); on Windows as `cmd /c` gets it. Null, with the reason in *error,
// when it cannot be started. Its standard error is the machine's; a child
// that goes away never takes the machine with it (no SIGPIPE).
std::unique_ptr<ChildProcess> child_start(const std::string &command, std::string *error);
