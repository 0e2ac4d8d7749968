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
