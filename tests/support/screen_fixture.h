// SPDX-License-Identifier: GPL-3.0-or-later
// The frame buffer under test: every test starts from a known pattern of
// colours that no drawing operation uses, and every test ends by checking
// that the video memory past the 64000 bytes of screen was not touched.
// The VGA is the machine's own: a fresh one for each start.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "machine/pc/vga.h"
#include "machine/video.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"

constexpr int VIDEO_MEMORY = 65536;
constexpr uint8_t PAST_SCREEN = 0xA5;

// 64 to 113: apart from sprite colours, run values and fills.
inline uint8_t background_at(int x, int y) {
    return uint8_t(64 + (x * 5 + y * 3) % 50);
}

// The 256 DAC colour registers as the VGA holds them.
inline std::vector<uint8_t> dac_registers() {
    std::vector<uint8_t> dac(768);
    video_read_dac(dac.data());
    return dac;
}

class ScreenTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        reset_screen();
    }
    // The start pattern again, in a VGA just reset: text mode, the default
    // colours, attribute registers 0.
    void reset_screen() {
        video_reset();
        uint8_t *memory = video_segment_a000();
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                memory[x + SCREEN_WIDTH * y] = background_at(x, y);
        std::memset(memory + SCREEN_BYTES, PAST_SCREEN, VIDEO_MEMORY - SCREEN_BYTES);
        past_screen = PAST_SCREEN;
        start_dac = dac_registers();
    }
    void TearDown() override {
        const uint8_t *memory = video_segment_a000();
        for (int i = SCREEN_BYTES; i < VIDEO_MEMORY; ++i)
            ASSERT_EQ(memory[i], past_screen) << "video memory written at offset " << i;
        ProgramTest::TearDown();
    }
    static uint8_t at(int x, int y) { return screen[x + SCREEN_WIDTH * y]; }
    // What lies past the screen: a mode set clears it to 0.
    uint8_t past_screen = PAST_SCREEN;
    // The colours before the test: the DAC is unwritten while it holds them.
    std::vector<uint8_t> start_dac;
};

// A copy of the whole screen, to compare with after an operation.
inline std::vector<uint8_t> snapshot() {
    return std::vector<uint8_t>(screen, screen + SCREEN_BYTES);
}

// The pixels of the screen that differ from a reference, as "(x, y)" text
// for failure messages; empty when they agree.
inline std::string differences(const std::vector<uint8_t> &expected) {
    std::string text;
    int shown = 0;
    for (int i = 0; i < SCREEN_BYTES; ++i)
        if (screen[i] != expected[i] && shown++ < 8)
            text += "(" + std::to_string(i % SCREEN_WIDTH) + ", " +
                    std::to_string(i / SCREEN_WIDTH) + ") is " + std::to_string(screen[i]) +
                    " not " + std::to_string(expected[i]) + "; ";
    return text;
}
