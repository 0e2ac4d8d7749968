// The window: opened on its own thread, which shows the screen whenever it
// changes and turns the host's mouse, keys and window events into the
// machine's. Returns false with the reason when no window can be opened.
#pragma once

#include <cstdint>
#include <string>

struct DisplayOptions {
    bool square_pixels = false;
    bool fullscreen = false;
};
bool display_open(const DisplayOptions &options, std::string *error);
void display_close();
// Frames the window has presented since the process started.
uint64_t display_frames_shown();
// A line of the console's error stream: the window's title shows it for a
// few seconds, where a user of the window sees it. Nothing without a window.
void display_show_error(const std::string &line);
// A note of what was done ("saved in slot 3"), shown the same way unless
// an error line is in the title.
void display_show_note(const std::string &line);
