// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver: the pointer's position and buttons as the mouse
// reports them, the show counter and the pointer shape, which the
// scan-out lays over the screen.
//
// A program that polls the driver without pause would keep a core busy
// for nothing; this driver, like a power-saving one, lets the caller's
// thread sleep in the position read once the mouse has told nothing new
// for a while, and wakes it at the mouse's next report.
#include "machine/mouse_driver.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "machine/pc/machine_time.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/pc/program_waits.h"
#include "machine/pc/scanout.h"
#include "machine/power.h"

namespace {

constexpr int16_t HORIZONTAL_MAX = 639;
constexpr int16_t VERTICAL_MAX = 199;
// Reads that find nothing new before the driver starts to sleep in them:
// enough for a few passes of a polling loop to react to the last news.
constexpr int IDLE_READS = 64;
constexpr auto IDLE_SLEEP = std::chrono::milliseconds(20);
// A press shorter than this many reads is reported for this many: a click
// that came and went between two polls is still seen, once.
constexpr int PRESS_MIN_READS = 8;

// The driver's default pointer: an arrow, until the program sets one.
constexpr uint16_t DEFAULT_MASKS[32] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
    0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F, 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
    0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

std::mutex driver_mutex;
std::condition_variable news;
int16_t position_x;
int16_t position_y;
uint16_t buttons_held;
int16_t show_counter;
int16_t hot_spot_x;
int16_t hot_spot_y;
uint16_t shape[32];
// Every report of the mouse counts here; the reader remembers what it saw.
uint64_t reports;
uint64_t reports_seen;
int reads_without_news;
uint16_t pressed_lately;
int press_reads_left;

} // namespace

void mouse_driver_reset() {
    std::lock_guard<std::mutex> lock(driver_mutex);
    // A reset driver centres the pointer and hides it.
    position_x = 320;
    position_y = 100;
    buttons_held = 0;
    show_counter = -1;
    hot_spot_x = 0;
    hot_spot_y = 0;
    std::memcpy(shape, DEFAULT_MASKS, sizeof shape);
    reports = 0;
    reports_seen = 0;
    reads_without_news = 0;
    pressed_lately = 0;
    press_reads_left = 0;
}

void mouse_driver_show_pointer() {
    program_mouse_call(false);
    std::lock_guard<std::mutex> lock(driver_mutex);
    if (show_counter < 0) ++show_counter;
}

void mouse_driver_hide_pointer() {
    program_mouse_call(false);
    std::lock_guard<std::mutex> lock(driver_mutex);
    if (show_counter > INT16_MIN) --show_counter;
}

void mouse_driver_get_position(uint16_t *buttons, int16_t *x, int16_t *y) {
    program_mouse_call(true);
    // Asked before the lock is taken: a close that an ending signal starts
    // here wakes the sleepers, under the lock.
    const bool closing = close_requested();
    std::unique_lock<std::mutex> lock(driver_mutex);
    if (reports != reports_seen) {
        reports_seen = reports;
        reads_without_news = 0;
    } else if (reads_without_news < IDLE_READS) {
        ++reads_without_news;
    } else if (machine_realtime() && !closing) {
        program_sleeping(true);
        news.wait_for(lock, IDLE_SLEEP, [] { return reports != reports_seen; });
        program_sleeping(false);
        if (reports != reports_seen) {
            reports_seen = reports;
            reads_without_news = 0;
        }
    }
    *buttons = buttons_held;
    if (press_reads_left > 0) {
        *buttons |= pressed_lately;
        if (--press_reads_left == 0) pressed_lately = 0;
    }
    *x = position_x;
    *y = position_y;
}

void mouse_driver_set_graphics_cursor(int16_t hot_x, int16_t hot_y, const uint16_t *masks) {
    program_mouse_call(false);
    std::lock_guard<std::mutex> lock(driver_mutex);
    hot_spot_x = hot_x;
    hot_spot_y = hot_y;
    std::memcpy(shape, masks, sizeof shape);
}

void mouse_host_move(int x, int y) {
    std::lock_guard<std::mutex> lock(driver_mutex);
    int16_t new_x = int16_t(x < 0 ? 0 : x > HORIZONTAL_MAX ? HORIZONTAL_MAX : x);
    int16_t new_y = int16_t(y < 0 ? 0 : y > VERTICAL_MAX ? VERTICAL_MAX : y);
    if (new_x == position_x && new_y == position_y) return;
    position_x = new_x;
    position_y = new_y;
    ++reports;
    news.notify_all();
}

void mouse_host_buttons(uint16_t buttons) {
    std::lock_guard<std::mutex> lock(driver_mutex);
    if (buttons == buttons_held) return;
    uint16_t pressed = uint16_t(buttons & ~buttons_held);
    if (pressed != 0) {
        pressed_lately |= pressed;
        press_reads_left = PRESS_MIN_READS;
    }
    buttons_held = buttons;
    ++reports;
    news.notify_all();
}

uint16_t mouse_host_buttons_held() {
    std::lock_guard<std::mutex> lock(driver_mutex);
    return buttons_held;
}

void mouse_host_wake() {
    std::lock_guard<std::mutex> lock(driver_mutex);
    ++reports;
    news.notify_all();
}

void mouse_driver_pointer(PointerState *pointer) {
    std::lock_guard<std::mutex> lock(driver_mutex);
    pointer->shown = show_counter == 0;
    pointer->x = position_x;
    pointer->y = position_y;
    pointer->hot_x = hot_spot_x;
    pointer->hot_y = hot_spot_y;
    std::memcpy(pointer->masks, shape, sizeof shape);
}
