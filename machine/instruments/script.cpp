// SPDX-License-Identifier: GPL-3.0-or-later
// The headless user's script: its parser, and its steps as events of the
// machine's clock.
#include "machine/instruments/script.h"

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "common/shown_text.h"
#include "machine/host/decimal.h"
#include "machine/host/messages.h"
#include "machine/instruments/screenshot.h"
#include "machine/pc/cable.h"
#include "machine/pc/hands.h"

namespace {

// Lines are short; a longer one is not part of a script.
constexpr size_t LINE_LIMIT = 4096;

// A wide limit of a billion either way; callers narrow it to the screen or to a day of waiting.
bool parse_integer(const std::string &text, long long *value) {
    return parse_decimal(text, -1'000'000'000, 1'000'000'000, value);
}

// The button name is optional and may stand only at index `at`. A line that ends there means left
// (1); further words are refused.
bool parse_button(const std::vector<std::string> &words, size_t at, uint16_t *button) {
    if (words.size() == at) {
        *button = 1;
        return true;
    }
    if (words.size() != at + 1) return false;
    if (words[at] == "left")
        *button = 1;
    else if (words[at] == "right")
        *button = 2;
    else
        return false;
    return true;
}

// Parses one line into steps; returns the reason it cannot, or "".
std::string parse_line(const std::string &line, int number, std::vector<ScriptStep> *steps) {
    std::stringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    if (words.empty()) return "";
    const std::string &verb = words[0];
    ScriptStep step;
    step.kind = StepKind::Move;
    step.line = number;
    // Checks the two words from `at` on and stores them in step, returning the reason on failure.
    // Words after the pixel are left to the caller, since click allows a button there and move
    // does not.
    auto position = [&](size_t at) -> std::string {
        long long x, y;
        if (words.size() < at + 2 || !parse_integer(words[at], &x) ||
            !parse_integer(words[at + 1], &y))
            return "needs a pixel X Y";
        if (x < 0 || x > 319 || y < 0 || y > 199)
            return "the pixel lies off the screen (0-319, 0-199)";
        step.x = int(x);
        step.y = int(y);
        return "";
    };
    if (verb == "move") {
        std::string problem = position(1);
        if (!problem.empty()) return problem;
        if (words.size() != 3) return "takes X Y only";
        steps->push_back(step);
    } else if (verb == "press" || verb == "release") {
        step.kind = verb == "press" ? StepKind::Press : StepKind::Release;
        if (!parse_button(words, 1, &step.button)) return "takes left or right";
        steps->push_back(step);
    } else if (verb == "click") {
        // Both checks come before the first push, so a bad click adds no steps. The same step is
        // then pushed three times with its kind changed, and all three carry the line number for
        // messages.
        std::string problem = position(1);
        if (!problem.empty()) return problem;
        uint16_t button;
        if (!parse_button(words, 3, &button)) return "takes X Y and left or right";
        steps->push_back(step);
        step.button = button;
        step.kind = StepKind::Press;
        steps->push_back(step);
        step.kind = StepKind::Release;
        steps->push_back(step);
    } else if (verb == "key") {
        if (words.size() != 3 ||
            (words[1] != "press" && words[1] != "release" && words[1] != "tap"))
            return "takes press, release or tap, and a key";
        step.scan_code = script_key_code(words[2]);
        if (step.scan_code == 0) return "unknown key '" + words[2] + "'";
        // A tap passes both tests and becomes KeyDown then KeyUp; press skips the second and
        // release the first.
        if (words[1] != "release") {
            step.kind = StepKind::KeyDown;
            steps->push_back(step);
        }
        if (words[1] != "press") {
            step.kind = StepKind::KeyUp;
            steps->push_back(step);
        }
    } else if (verb == "wait") {
        long long ms;
        if (words.size() == 2 && words[1] == "prints") {
            step.kind = StepKind::WaitPrints;
        } else if (words.size() == 2 && parse_integer(words[1], &ms) && ms >= 0 &&
                   ms <= 86'400'000) {
            step.kind = StepKind::Wait;
            // Milliseconds to nanoseconds: the longest wait, 86,400,000 ms, gives 8.64e13, far
            // inside 64 bits.
            step.wait_ns = uint64_t(ms) * 1'000'000;
        } else {
            return "takes prints or a number of milliseconds";
        }
        steps->push_back(step);
    } else if (verb == "screenshot") {
        // The name is cut from the line itself, not from words, so spaces inside it survive:
        // "screenshot my shot.png" names "my shot.png". The 10 is the length of the verb.
        size_t start = line.find("screenshot") + 10;
        size_t first = line.find_first_not_of(" \t", start);
        size_t last = line.find_last_not_of(" \t\r");
        if (first == std::string::npos) return "needs a file name";
        step.kind = StepKind::Screenshot;
        step.file = line.substr(first, last + 1 - first);
        steps->push_back(step);
    } else if (verb == "quit") {
        if (words.size() != 1) return "takes nothing";
        step.kind = StepKind::Quit;
        steps->push_back(step);
    } else {
        return "unknown step";
    }
    return "";
}

// The running script; touched only by the thread that drives time.
const std::vector<ScriptStep> *script_steps = nullptr;
// Index of the step to run next; equal to the number of steps once only the closing of the window
// is left.
size_t next_step = 0;
// Machine time from which that step may run.
uint64_t step_due = 0;
// When the current "wait prints" gives up; NEVER until such a step has come due.
uint64_t wait_deadline = NEVER;
// Atomic, unlike the script's position, so that script_finished can be asked from another thread.
// It starts true, so nothing is due before script_start.
std::atomic<bool> finished{true};
const LinkPeer *script_peer = nullptr;
// Steps that failed (a screenshot not written, prints not finished).
std::atomic<uint64_t> failures{0};

// Without a peer there are no prints to wait for, and the step passes at once.
bool prints_done() {
    return script_peer == nullptr || script_peer->finished();
}

// The common end for quit, for a script that ran out of steps and for prints that took too long.
void finish() {
    finished = true;
    machine_request_close();
}

} // namespace

// Tries a single character, then a key name, then hexadecimal, so "1" is the key 1 and not scan
// code 1, while "0x1e" gives 30. Codes stop at 0x7F because bit 7 marks a release, which
// script_act adds itself; 0 is left out because it means unknown.
uint8_t script_key_code(const std::string &name) {
    if (name.size() == 1)
        if (uint8_t code = scan_code_of_character(name[0])) return code;
    if (uint8_t code = scan_code_named(name)) return code;
    if (name.rfind("0x", 0) == 0 && name.size() > 2) {
        char *end = nullptr;
        long code = std::strtol(name.c_str() + 2, &end, 16);
        if (*end == '\0' && code >= 1 && code <= 0x7F) return uint8_t(code);
    }
    return 0;
}

// Appends to *steps without clearing it and stops at the first bad line, so after a failure the
// steps of earlier lines are still there.
bool parse_script(const std::string &text, const std::string &name, std::vector<ScriptStep> *steps,
                  std::string *error) {
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.size() > LINE_LIMIT) {
            *error = name + ":" + std::to_string(number) + ": longer than " +
                     std::to_string(LINE_LIMIT) + " characters";
            return false;
        }
        // Cut before parsing, wherever it stands, so a screenshot's file name cannot contain '#'.
        // The length limit above counts the comment too.
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::string problem = parse_line(line, number, steps);
        if (!problem.empty()) {
            // A blank line never has a problem, so there is a character to find here.
            size_t last = line.find_last_not_of(" \t\r");
            size_t first = line.find_first_not_of(" \t");
            std::string shown = shown_line(line.substr(first, last + 1 - first));
            *error = name + ":" + std::to_string(number) + ": '" + shown + "': " + problem;
            return false;
        }
    }
    return true;
}

// Keeps the pointers, not copies: the steps and the peer must outlive the run. With null steps the
// script counts as finished from the start and does not close the window.
void script_start(const std::vector<ScriptStep> *steps, uint64_t now, const LinkPeer *peer) {
    script_steps = steps;
    script_peer = peer;
    failures = 0;
    next_step = 0;
    step_due = now;
    wait_deadline = NEVER;
    finished = steps == nullptr;
}

bool script_finished() {
    return finished.load();
}

uint64_t script_failures() {
    return failures.load();
}

uint64_t script_next_time(uint64_t now) {
    if (finished.load()) return NEVER;
    // With no steps left, one more event is due, in which script_act closes the window.
    if (next_step == script_steps->size()) return step_due;
    if ((*script_steps)[next_step].kind != StepKind::WaitPrints || step_due > now) return step_due;
    // Counted from when the step came due and set once, so that asking again does not extend the
    // limit.
    if (wait_deadline == NEVER) wait_deadline = step_due + SCRIPT_PRINT_WAIT_LIMIT;
    // Finished prints make the step due now; until then the deadline is the only event, and each
    // new call looks at the peer again.
    return prints_done() ? now : wait_deadline;
}

// Runs one step per call and does not check step_due: the caller must wait for the time
// script_next_time gives.
void script_act(uint64_t now) {
    if (finished.load()) return;
    if (next_step == script_steps->size()) return finish();
    const ScriptStep &step = (*script_steps)[next_step];
    switch (step.kind) {
    case StepKind::Move:
        // X is doubled and Y is not: pixel 319, 199 goes to the mouse as 638, 199.
        mouse_host_move(2 * step.x, step.y);
        break;
    case StepKind::Press:
        // Adds to the buttons already held: right (2) pressed while left (1) is down gives 3, and
        // releasing right leaves 1.
        mouse_host_buttons(uint16_t(mouse_host_buttons_held() | step.button));
        break;
    case StepKind::Release:
        mouse_host_buttons(uint16_t(mouse_host_buttons_held() & ~step.button));
        break;
    case StepKind::KeyDown:
        keyboard_event(step.scan_code);
        break;
    case StepKind::KeyUp:
        // The make code with bit 7 set: 0x1E is released as 0x9E.
        keyboard_event(uint8_t(step.scan_code | SCAN_RELEASE));
        break;
    case StepKind::WaitPrints:
        // Also set here, so the limit holds even if script_next_time has not set it for this step.
        if (wait_deadline == NEVER) wait_deadline = step_due + SCRIPT_PRINT_WAIT_LIMIT;
        // Returns without moving on, so the same step is tried again. At the deadline the prints
        // are asked about once more, and only unfinished ones fail.
        if (!prints_done() && now < wait_deadline) return;
        if (!prints_done()) {
            message_line("script line %d: the Game Boy has not finished its prints after %d s",
                         step.line, int(SCRIPT_PRINT_WAIT_LIMIT / NS_PER_SECOND));
            failures.fetch_add(1);
            // The steps after a failed wait do not run, whereas a failed screenshot is counted and
            // the script goes on.
            return finish();
        }
        break;
    case StepKind::Wait:
        // Moves on at once and puts the whole wait into the next step's due time, without adding
        // SCRIPT_STEP_TIME: "wait 500" run at 1000 ms makes the next step due at 1500 ms.
        ++next_step;
        step_due = now + step.wait_ns;
        return;
    case StepKind::Screenshot:
        if (!save_screenshot(step.file)) failures.fetch_add(1);
        break;
    case StepKind::Quit:
        return finish();
    }
    ++next_step;
    step_due = now + SCRIPT_STEP_TIME;
    // Cleared so that a later "wait prints" gets its own full limit.
    wait_deadline = NEVER;
}
