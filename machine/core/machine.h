// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's own interface: how it is set up, what is on the other end
// of the cable, and how time passes. The program never includes this
// header; the entry point, the tests and the benchmarks do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/instruments/script.h"
#include "machine/instruments/virtual_user.h"
#include "machine/pc/cable.h"
#include "machine/pc/hands.h"

struct MachineConfig {
    // Real time: peers run on a device thread at their own rate. Virtual
    // time: the machine advances only while the program waits, so a run is
    // single-threaded and gives the same result every time.
    bool realtime = false;
    std::unique_ptr<LinkPeer> peer;
    std::vector<KeyEvent> keys;
    // The virtual user ends a reception: half a second after the link goes
    // quiet (the port listens and the peer has finished) it taps the space
    // bar. It cannot use the mouse: the first time the program reads it, it
    // closes the window (machine/power.h). Off when keys or steps are
    // scripted, and with a window.
    bool press_space_when_quiet = true;
    uint64_t quiet_press_delay_ns = 500'000'000;
    // In virtual time the machine waits this long for a peer that says
    // nothing, then takes it as finished.
    uint64_t peer_silence_limit_ms = 10'000;
    // The printer's sheets as PNG files (machine/peers/printer.h) and the
    // port log (machine/instruments/port_log.h); "" for none.
    std::string printer_output;
    std::string port_log;
    // The monitor: a window on the host's display, in real time
    // (machine/host/window.h). Without it the screen is only captured.
    bool window = false;
    bool square_pixels = false;
    bool fullscreen = false;
    // The headless user (machine/instruments/script.h): does what the steps
    // say and closes the window after the last one.
    bool scripted = false;
    std::vector<ScriptStep> steps;
    // The program's DOS environment (machine/environment.h), "NAME=VALUE".
    std::vector<std::string> environment;
};

// Returns false, with the reason in *error, when the window cannot open.
bool machine_boot(MachineConfig config, std::string *error = nullptr);
void machine_shutdown();
// Shuts down and returns the process's exit status for the program's: 1
// when a file could not be written or a script step failed during the run.
// After SIGINT, SIGTERM or SIGHUP the process dies of the signal instead.
int machine_finish(int program_status);
LinkPeer *machine_peer();
// How often real time stood still while the host held up the program.
uint64_t machine_freezes();

// Parses the machine's options and boots it; returns 0, or the exit status
// after one line on stderr saying what is wrong. `data_files` are the files
// the program reads that its data directory provides: one found nowhere is
// said on stderr, with where it was looked for, before the screen opens.
int machine_start(int argc, char **argv, const std::vector<std::string> &data_files = {});

// machine_request_close (the user closes the window): machine/pc/hands.h.
