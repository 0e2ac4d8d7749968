// SPDX-License-Identifier: GPL-3.0-or-later
// The window's title: lines for a few seconds, a note never over a message,
// what the machine waits for whenever no line is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/host/window_title.h"

namespace {

// One step: at `now` ms, a message (m), a note (n) or a wait (w, "" ends
// it) with its text, or only a look (-); the title then expected.
struct Step {
    uint32_t now;
    char what;
    const char *text;
    const char *title;
};

struct Case {
    const char *name;
    std::vector<Step> steps;
};

TEST(WindowTitleTest, SaysTheLineThenWhatTheMachineWaitsFor) {
    const Case cases[] = {
        {"a note, then the name",
         {{0, 'n', "saved in slot 0", "PIXOR - saved in slot 0"},
          {4999, '-', "", "PIXOR - saved in slot 0"},
          {5000, '-', "", "PIXOR"}}},
        {"a note never over a message",
         {{0, 'm', "pixor: cannot write", "PIXOR - pixor: cannot write"},
          {100, 'n', "saved in slot 0", "PIXOR - pixor: cannot write"},
          {5000, '-', "", "PIXOR"},
          {5001, 'n', "saved in slot 1", "PIXOR - saved in slot 1"}}},
        {"a message over a note",
         {{0, 'n', "saved in slot 0", "PIXOR - saved in slot 0"},
          {100, 'm', "pixor: gone", "PIXOR - pixor: gone"},
          {5099, '-', "", "PIXOR - pixor: gone"},
          {5100, '-', "", "PIXOR"}}},
        {"a wait under the lines, back once they go",
         {{0, 'w', "receiving: the space bar ends it", "PIXOR - receiving: the space bar ends it"},
          {10, 'm', "pixor: the peer said", "PIXOR - pixor: the peer said"},
          {5010, '-', "", "PIXOR - receiving: the space bar ends it"},
          {6000, 'n', "done", "PIXOR - done"},
          {11000, '-', "", "PIXOR - receiving: the space bar ends it"},
          {12000, 'w', "", "PIXOR"}}},
        {"a wait that starts ends a note, not a message",
         {{0, 'n', "saved in slot 0", "PIXOR - saved in slot 0"},
          {10, 'w', "press a key", "PIXOR - press a key"},
          {20, 'w', "", "PIXOR"},
          {30, 'm', "pixor: cannot write", "PIXOR - pixor: cannot write"},
          {40, 'w', "press a key", "PIXOR - pixor: cannot write"},
          {5030, '-', "", "PIXOR - press a key"}}},
        {"the window's clock wraps",
         {{0xFFFFF000u, 'n', "saved in slot 0", "PIXOR - saved in slot 0"},
          {0x00000100u, '-', "", "PIXOR - saved in slot 0"},
          {0x00000400u, '-', "", "PIXOR"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowTitle title;
        for (const Step &step : c.steps) {
            if (step.what == 'm') title.message(step.text, step.now);
            if (step.what == 'n') title.note(step.text, step.now);
            if (step.what == 'w') title.waiting(step.text);
            EXPECT_EQ(title.at(step.now), step.title) << "at " << step.now;
        }
    }
}

} // namespace
