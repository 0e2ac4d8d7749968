// SPDX-License-Identifier: GPL-3.0-or-later
// A small program on the machine for the window tests: it asks for a key
// on the text screen, then draws a test screen, polls the mouse as PIXOR's
// main loop does, and says on standard output what it saw, one line each:
// "key ASCII", "ready", then "left X Y", "right X Y", "up", "scan CODE" for
// every keyboard interrupt, and "closed" at the end.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "machine/console.h"
#include "machine/core/machine.h"
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/video.h"

namespace {

const uint16_t ARROW[32] = {0x1FFF, 0x07FF, 0x01FF, 0x007F, 0x001F, 0x0007, 0x0003, 0x0007,
                            0x007F, 0x007F, 0x0C3F, 0x1C3F, 0xBE1F, 0xFE1F, 0xFF0F, 0xFF9F,
                            0x0000, 0x6000, 0x7800, 0x7E00, 0x7F80, 0x7FE0, 0x7FF8, 0x7E00,
                            0x7B00, 0x7300, 0x6180, 0x4180, 0x00C0, 0x00C0, 0x0060, 0x0000};

InterruptHandler bios_keyboard;
std::atomic<int> scan_head{0};
std::atomic<int> scan_tail{0};
uint8_t scans[256];

// What the user typed: the space bar held by the close is not logged.
void keyboard_spy() {
    uint8_t code = inb(KEYBOARD_DATA_PORT);
    if (close_requested()) return call_interrupt_handler(bios_keyboard);
    int tail = scan_tail.load();
    scans[tail & 255] = code;
    scan_tail.store(tail + 1);
    call_interrupt_handler(bios_keyboard);
}

} // namespace

int main(int argc, char **argv) {
    int status = machine_start(argc, argv);
    if (status != 0) return status;
    bios_keyboard = dos_get_vector(KEYBOARD_VECTOR);
    dos_set_vector(KEYBOARD_VECTOR, keyboard_spy);
    console_printf("PIXOR probe: press a key\n");
    int key = console_wait_key();
    std::printf("key %d\n", key);
    std::fflush(stdout);
    if (key == 'q') std::exit(1); // as PIXOR ends when its background is missing
    bios_set_video_mode(VIDEO_MODE_13H);
    const uint8_t shades[12] = {63, 63, 63, 42, 42, 42, 21, 21, 21, 0, 0, 0};
    bios_set_dac_block(0, 4, shades);
    uint8_t *screen = video_segment_a000();
    for (int y = 0; y < VIDEO_HEIGHT; ++y)
        for (int x = 0; x < VIDEO_WIDTH; ++x) screen[y * VIDEO_WIDTH + x] = x < 160 ? 1 : 2;
    mouse_driver_set_graphics_cursor(0, 0, ARROW);
    mouse_driver_show_pointer();
    std::printf("ready\n");
    std::fflush(stdout);

    uint16_t last_buttons = 0;
    while (!close_requested()) {
        uint16_t buttons;
        int16_t x, y;
        mouse_driver_get_position(&buttons, &x, &y);
        mouse_driver_set_graphics_cursor(0, 0, ARROW);
        if (buttons != last_buttons) {
            if ((buttons & 1) && !(last_buttons & 1)) std::printf("left %d %d\n", x / 2, y);
            if ((buttons & 2) && !(last_buttons & 2)) std::printf("right %d %d\n", x / 2, y);
            if (buttons == 0) std::printf("up\n");
            last_buttons = buttons;
        }
        while (scan_head.load() != scan_tail.load()) {
            int head = scan_head.load();
            std::printf("scan %02x\n", scans[head & 255]);
            scan_head.store(head + 1);
        }
        std::fflush(stdout);
    }
    dos_set_vector(KEYBOARD_VECTOR, bios_keyboard);
    mouse_driver_hide_pointer();
    bios_set_video_mode(VIDEO_MODE_TEXT);
    std::printf("closed\n");
    machine_shutdown();
    return 0;
}
