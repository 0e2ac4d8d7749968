// Stand-ins for the VGA BIOS and the mouse driver, for the screen and mouse
// tests: they record every call and answer from settable state. They are
// weak definitions, so the machine's own devices take their place wherever
// the machine provides them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct VideoBiosRecord {
    // Every call in order: "palette 12 07", "mode 13", "dac 0 256".
    std::vector<std::string> calls;
    // The bytes of the last DAC block write.
    std::vector<uint8_t> dac;
};
extern VideoBiosRecord video_bios;

struct MouseDriverRecord {
    int shows = 0;
    int hides = 0;
    int position_reads = 0;
    // Answers to AX=3: the front one is taken by each read while more than
    // one is queued, so that consecutive reads can see different moments.
    struct State {
        uint16_t buttons;
        int16_t x;
        int16_t y;
    };
    std::deque<State> states{State{0, 0, 0}};
    int cursor_sets = 0;
    int16_t hot_x = -1;
    int16_t hot_y = -1;
    uint16_t masks[32] = {};
};
extern MouseDriverRecord mouse_driver;
