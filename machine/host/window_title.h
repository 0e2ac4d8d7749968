// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's title says: a line for the user (a message, or a note
// of what was done) for a few seconds, a note never over a message; else
// what the machine waits for the user to do ("press a key"); else the
// name. Times are the window's milliseconds, which may wrap.
#pragma once

#include <cstdint>
#include <string>

class WindowTitle {
  public:
    void message(const std::string &line, uint32_t now);
    void note(const std::string &line, uint32_t now);
    // "" when the machine no longer waits. A wait that starts ends a note:
    // what the user is to do now comes before what was done.
    void waiting(const std::string &what);
    std::string at(uint32_t now) const;

  private:
    bool line_shown(uint32_t now) const;

    std::string line;
    bool line_is_message = false;
    uint32_t line_until = 0;
    bool has_line = false;
    std::string wait;
};
