// An external program on the cable, speaking one character per clock
// pulse over its standard input and output.
//
// The program writes "0" or "1": one clock pulse with its data line at that
// level, answered with "0" or "1", the level of data register bit 0 once
// the interrupt handler has run (what a Game Boy reads at its next pulse);
// "." lets one bit time pass with no pulse and gets no answer; "q" (or the
// end of its output) means it has finished. Other characters are ignored.
// It starts being read once the port listens.
#pragma once

#include <string>
#include <sys/types.h>

#include "machine/peers/link_peer.h"

class ExecPeer : public LinkPeer {
  public:
    // Starts the command, split at blanks (quotes group words; no shell).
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
    bool realtime = false;
    pid_t child = -1;
    int to_peer = -1;
    int from_peer = -1;
    bool done = false;
    bool started = false;
    uint64_t next_time = 0;
};
