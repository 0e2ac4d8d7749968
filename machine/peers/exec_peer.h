// SPDX-License-Identifier: GPL-3.0-or-later
// An external program on the cable, speaking one character per clock
// pulse over its standard input and output.
//
// The program writes "0" or "1": one clock pulse with its data line at that
// level, answered with "0" or "1", the level of data register bit 0 once
// the interrupt handler has run (what a Game Boy reads at its next pulse);
// "." lets one bit time pass with no pulse and gets no answer; "q" (or the
// end of its output) means it has finished. Other characters are ignored.
// It starts being read once the port listens.
//
// A program that floods the cable with ignored characters lets a bit time
// pass every so often; answers it does not read are dropped once its pipe
// is full. In virtual time a program silent for longer than the machine's
// limit is taken as finished. At the end it gets half a second to exit, then
// SIGTERM, then SIGKILL (on Windows Ctrl+Break, then its job ended), all
// within a second.
#pragma once

#include <memory>
#include <string>

#include "machine/host/child_process.h"
#include "machine/pc/cable.h"

// At boot: how long, in virtual time, a silent program is waited for
// before it counts as finished (--peer-timeout).
void exec_peer_silence_limit(uint64_t ms);

class ExecPeer : public LinkPeer {
  public:
    // Starts the command (machine/host/child_process.h says how).
    // Returns null, with the reason in *error, when it cannot be started.
    static std::unique_ptr<ExecPeer> start(const std::string &command, bool realtime,
                                           std::string *error);
    ~ExecPeer() override;
    uint64_t next_action_time(uint64_t now) override;
    void act(uint64_t now) override;
    bool finished() const override { return done; }
    void stop() override;

  private:
    ExecPeer() = default;
    // The peer's next character, END when it has finished talking, or
    // NOTHING when none has come (at once in real time; in virtual time
    // after a bounded wait).
    static constexpr int END = -1, NOTHING = -2;
    int next_character();
    void answer(char level);
    bool realtime = false;
    std::unique_ptr<ChildProcess> child;
    bool done = false;
    bool started = false;
    uint64_t next_time = 0;
    char input[4096];
    size_t input_used = 0, input_filled = 0;
    bool answers_dropped = false;
    bool silent = false; // taken as finished after its silence
    std::string command;
};
