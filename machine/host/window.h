// SPDX-License-Identifier: GPL-3.0-or-later
// The window: the PC's monitor, mouse and keyboard on the host's display.
// It runs on its own thread, which shows the screen whenever it changes
// and hands the host's mouse, keys and window events to the machine
// through the sinks given at open. window_open returns false with the
// reason when no window can be opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels as 0x00RRGGBB, row by row.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct WindowOptions {
    bool square_pixels = false;
    bool fullscreen = false;
    // The frames' two sizes: 320 x 200 graphics (shown at 4:3 unless the
    // pixels are square) and the text screen's.
    int text_width = 0;
    int text_height = 0;
};

// What the window hands over, and where it takes its frames from; each is
// called on the window's thread.
struct WindowSinks {
    // The screen now into *frame when it changed since the last call (or
    // `always`); false when it did not.
    bool (*frame)(Frame *frame, bool always) = nullptr;
    // A key went down or up: its USB HID keyboard usage (page 07h).
    void (*key)(uint16_t usage, bool down) = nullptr;
    // The pointer, in 640 x 200 over the picture; the buttons held (bit 0
    // left, bit 1 right), and those the machine holds now.
    void (*pointer)(int x, int y) = nullptr;
    void (*buttons)(uint16_t held) = nullptr;
    uint16_t (*buttons_held)() = nullptr;
    // The user closed the window.
    void (*close)() = nullptr;
    // The host took the window away (destroyed by another client, its
    // display gone): why, for the line that ends the run.
    void (*lost)(const char *why) = nullptr;
};

// Whether the host has a display to open a window on (on Linux one named
// in the environment, DISPLAY or WAYLAND_DISPLAY; Windows always has one).
bool window_display_available();
bool window_open(const WindowOptions &options, const WindowSinks &sinks, std::string *error);
void window_close();
// Frames the window has presented since the process started.
uint64_t window_frames_shown();
// A line for the user (machine/host/messages.h): the title shows it for a
// few seconds. Nothing while no window is open.
void window_show_message(const std::string &line);
// A note of what was done ("saved in slot 3"), shown the same way unless
// a message is in the title.
void window_show_note(const std::string &line);
// What the machine waits for the user to do ("press a key"), in the title
// whenever no line is shown there, until it changes; "" for nothing.
void window_show_wait(const std::string &what);
