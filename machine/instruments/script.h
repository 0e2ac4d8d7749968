// SPDX-License-Identifier: GPL-3.0-or-later
// The headless user: a script of steps, one a line, that moves the mouse,
// presses buttons and keys, waits, and takes screenshots.
//
//   move X Y              pointer to screen pixel X (0-319), Y (0-199)
//   press [left|right]    hold a mouse button down (left if not named)
//   release [left|right]  let it go
//   click X Y [left|right]  move, press and release: three steps
//   key press NAME        hold a key down: space, enter, esc, tab,
//   key release NAME        backspace, a-z, 0-9, f1-f10, up, down, left,
//   key tap NAME            right, or a set-1 scan code such as 0x1e
//   wait prints           until the Game Boy has finished its prints and
//                         the link is quiet (at most 600 s)
//   wait MS               MS milliseconds
//   screenshot FILE       the screen as the monitor shows it, pointer
//                         included, as a PNG (320 x 200, text 640 x 400)
//   quit                  close the window; later steps never run
//
// '#' starts a comment; blank lines are skipped. Steps run one after
// another in machine time, each 10 ms after the one before ended (a tap
// releases its key 10 ms after the press); in virtual time every mouse
// driver call takes 0.25 ms, so the program polls the mouse about 40
// times between two steps and sees both a press and its release. A
// script that ends without quit closes the window 10 ms after its last
// step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class StepKind { Move, Press, Release, KeyDown, KeyUp, WaitPrints, Wait, Screenshot, Quit };

struct ScriptStep {
    StepKind kind = StepKind::Move;
    int line = 0;          // in the script, for messages
    int x = 0, y = 0;      // Move: screen pixel
    uint16_t button = 0;   // Press, Release: 1 left, 2 right
    uint8_t scan_code = 0; // KeyDown, KeyUp: the make code
    uint64_t wait_ns = 0;  // Wait
    std::string file;      // Screenshot
};

constexpr uint64_t SCRIPT_STEP_TIME = 10'000'000;
constexpr uint64_t SCRIPT_PRINT_WAIT_LIMIT = 600'000'000'000;

// Parses a script's text; `name` prefixes messages. On error returns
// false with one line in *error: "NAME:LINE: what is wrong".
bool parse_script(const std::string &text, const std::string &name, std::vector<ScriptStep> *steps,
                  std::string *error);
// The scan code of a key name as the script writes it, or 0.
uint8_t script_key_code(const std::string &name);

class LinkPeer;

// Internal to the machine: the steps run as events of the machine's clock,
// on whichever thread drives time. `peer` is the one whose prints
// "wait prints" waits for (null: none).
void script_start(const std::vector<ScriptStep> *steps, uint64_t now, const LinkPeer *peer);
uint64_t script_next_time(uint64_t now);
void script_act(uint64_t now);
// True once the last step has run (or quit).
bool script_finished();
// Steps that failed since the start: the run ends with status 1.
uint64_t script_failures();
