// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver: its units, buttons, show counter, and the pointer
// the scan-out lays over the screen from the shape masks.
#include <algorithm>
#include <cstring>

#include "machine/core/machine.h"
#include "machine/mouse_driver.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/pc/scanout.h"
#include "machine/tick_count.h"
#include "machine/video.h"
#include "tests/support/machine_test_support.h"

namespace {

using MouseDriverTest = DeviceTest;

struct Reading {
    uint16_t buttons;
    int16_t x, y;
};

Reading read_mouse() {
    Reading reading{};
    mouse_driver_get_position(&reading.buttons, &reading.x, &reading.y);
    return reading;
}

TEST_F(MouseDriverTest, ThePointerIsShownOnlyWhileTheCounterIsZero) {
    struct Case {
        const char *calls; // s: show, h: hide
        bool shown;
    } cases[] = {{"", false},   {"s", true},     {"ss", true},    {"ssh", false}, {"hs", false},
                 {"hss", true}, {"hhss", false}, {"hhsss", true}, {"shs", true},  {"shhs", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.calls);
        boot(MachineConfig{});
        for (const char *call = c.calls; *call != '\0'; ++call)
            (*call == 's' ? mouse_driver_show_pointer : mouse_driver_hide_pointer)();
        PointerState pointer;
        mouse_driver_pointer(&pointer);
        EXPECT_EQ(pointer.shown, c.shown);
    }
}

TEST_F(MouseDriverTest, PositionsComeInDriverUnitsWithinTheirRanges) {
    Reading start = read_mouse();
    EXPECT_EQ(start.x, 320);
    EXPECT_EQ(start.y, 100);
    EXPECT_EQ(start.buttons, 0);
    struct Case {
        int x, y;
        int16_t read_x, read_y;
    } cases[] = {{639, 199, 639, 199},
                 {0, 0, 0, 0},
                 {700, 300, 639, 199},
                 {-4, -1, 0, 0},
                 {333, 57, 333, 57}};
    for (const Case &c : cases) {
        mouse_host_move(c.x, c.y);
        Reading reading = read_mouse();
        EXPECT_EQ(reading.x, c.read_x) << c.x;
        EXPECT_EQ(reading.y, c.read_y) << c.y;
    }
    for (uint16_t buttons : {1, 2, 3, 0}) {
        mouse_host_buttons(buttons);
        for (int i = 0; i < 10; ++i) read_mouse(); // past any short press
        EXPECT_EQ(read_mouse().buttons, buttons);
    }
}

TEST_F(MouseDriverTest, AClickBetweenTwoReadsIsReportedForEightReads) {
    read_mouse();
    mouse_host_buttons(1);
    mouse_host_buttons(0);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(read_mouse().buttons, 1) << i;
    EXPECT_EQ(read_mouse().buttons, 0);
    // A held button is not cut short, and its release is seen at once after.
    mouse_host_buttons(2);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(read_mouse().buttons, 2) << i;
    mouse_host_buttons(0);
    EXPECT_EQ(read_mouse().buttons, 0);
}

TEST_F(MouseDriverTest, DriverCallsLetMachineTimePass) {
    uint64_t start = machine_time();
    uint32_t ticks = bios_tick_count();
    for (int i = 0; i < 1000; ++i) {
        read_mouse();
        mouse_driver_set_graphics_cursor(0, 0, std::vector<uint16_t>(32).data());
        mouse_driver_show_pointer();
        mouse_driver_hide_pointer();
    }
    // 0.25 ms a call: one second, and the timer's 18.2 ticks in it.
    EXPECT_EQ(machine_time() - start, 1'000'000'000u);
    EXPECT_EQ(bios_tick_count() - ticks, 18u);
}

// Each colour index shows as a colour of its own, so that the frame tells
// which index every pixel had.
void distinct_palette() {
    uint8_t dac[768];
    for (int i = 0; i < 256; ++i) {
        dac[3 * i] = uint8_t(i & 0x3F);
        dac[3 * i + 1] = uint8_t(i >> 6);
        dac[3 * i + 2] = 0;
    }
    bios_set_dac_block(0, 256, dac);
}

uint8_t index_shown(const Frame &frame, int x, int y) {
    uint32_t pixel = frame.pixels[size_t(y * 320 + x)];
    return uint8_t(((pixel >> 18) & 0x3F) | (((pixel >> 10) & 0x3F) << 6));
}

TEST_F(MouseDriverTest, ThePointerIsTheScreenAndedWithOneMaskAndXoredWithTheOther) {
    bios_set_video_mode(VIDEO_MODE_13H);
    distinct_palette();
    uint8_t *screen = video_segment_a000();
    std::memset(screen, 0x5A, 64000);
    // Row 0: the four combinations of the two bits in pixels 0 to 3, the
    // rest transparent; rows 1 to 15 transparent.
    uint16_t masks[32];
    for (int row = 0; row < 16; ++row) masks[row] = 0xFFFF;
    std::memset(masks + 16, 0, 32);
    masks[0] = 0x9FFF;  // pixels 1 and 2: screen bit 0
    masks[16] = 0x3000; // pixels 2 and 3: cursor bit 1
    mouse_driver_set_graphics_cursor(0, 0, masks);
    mouse_host_move(2 * 100, 50);

    Frame hidden = frame();
    EXPECT_EQ(index_shown(hidden, 101, 50), 0x5A); // hidden: nothing drawn
    mouse_driver_show_pointer();
    Frame shown = frame();
    EXPECT_EQ(index_shown(shown, 100, 50), 0x5A);                  // 1, 0: transparent
    EXPECT_EQ(index_shown(shown, 101, 50), 0x00);                  // 0, 0: colour 0
    EXPECT_EQ(index_shown(shown, 102, 50), POINTER_COLOUR);        // 0, 1: the pointer colour
    EXPECT_EQ(index_shown(shown, 103, 50), 0x5A ^ POINTER_COLOUR); // 1, 1: inverted
    EXPECT_EQ(index_shown(shown, 104, 50), 0x5A);
    // Never into video memory.
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(screen[i], 0x5A) << i;

    // The hot spot: the shape's pixel (hot_x, hot_y) lies on the position.
    mouse_driver_set_graphics_cursor(2, 0, masks);
    shown = frame();
    EXPECT_EQ(index_shown(shown, 100, 50), POINTER_COLOUR);
    EXPECT_EQ(index_shown(shown, 99, 50), 0x00);
}

TEST_F(MouseDriverTest, ThePointerIsCutAtTheScreenEdges) {
    bios_set_video_mode(VIDEO_MODE_13H);
    distinct_palette();
    std::memset(video_segment_a000(), 9, 64000);
    uint16_t masks[32];
    std::fill(masks, masks + 16, uint16_t(0));                   // all opaque
    for (int row = 0; row < 16; ++row) masks[16 + row] = 0xFFFF; // all pointer colour
    mouse_driver_set_graphics_cursor(0, 0, masks);
    mouse_driver_show_pointer();
    struct Case {
        int x, y; // driver units
        int16_t hot_x, hot_y;
        int left, top; // the shape's first screen pixel
    } cases[] = {{639, 199, 0, 0, 319, 199}, {0, 0, 15, 15, -15, -15}, {630, 0, 0, 8, 315, -8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        mouse_driver_set_graphics_cursor(c.hot_x, c.hot_y, masks);
        mouse_host_move(c.x, c.y);
        Frame shown = frame();
        int drawn = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                bool inside = x >= c.left && x < c.left + 16 && y >= c.top && y < c.top + 16;
                uint8_t index = index_shown(shown, x, y);
                ASSERT_EQ(index, inside ? POINTER_COLOUR : 9) << x << "," << y;
                drawn += inside;
            }
        EXPECT_GT(drawn, 0);
    }
}

} // namespace
