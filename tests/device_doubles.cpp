/*
 * Answers the video BIOS and mouse driver calls by writing their arguments into two global records
 * that tests read back. Video calls become text lines in one ordered list; mouse calls are
 * counted, and position reads are answered from a queue. Nothing here resets the records, so they
 * carry over until a test or fixture clears them.
 */
#include "tests/device_doubles.h"

#include <cstdio>
#include <cstring>

#include "machine/mouse_driver.h"
#include "machine/video.h"

VideoBiosRecord video_bios;
MouseDriverRecord mouse_driver;

static std::string hex_call(const char *name, unsigned a, unsigned b) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %02X %02X", name, a, b);
    return text;
}

__attribute__((weak)) void bios_set_video_mode(uint8_t mode) {
    char text[16];
    std::snprintf(text, sizeof text, "mode %02X", mode);
    video_bios.calls.push_back(text);
}

__attribute__((weak)) void bios_set_palette_register(uint8_t index, uint8_t value) {
    video_bios.calls.push_back(hex_call("palette", index, value));
}

__attribute__((weak)) void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t *rgb) {
    char text[32];
    std::snprintf(text, sizeof text, "dac %u %u", first, count);
    video_bios.calls.push_back(text);
    // Replaces the bytes of an earlier write; rgb must hold three per entry, so 768 for a count of
    // 256.
    video_bios.dac.assign(rgb, rgb + 3 * count);
}

__attribute__((weak)) void mouse_driver_show_pointer() {
    ++mouse_driver.shows;
}

__attribute__((weak)) void mouse_driver_hide_pointer() {
    ++mouse_driver.hides;
}

__attribute__((weak)) void mouse_driver_get_position(uint16_t *buttons, int16_t *x, int16_t *y) {
    ++mouse_driver.position_reads;
    MouseDriverRecord::State state = mouse_driver.states.front();
    // The last state stays queued and answers all further reads. The queue must not be empty,
    // because front() above needs an element.
    if (mouse_driver.states.size() > 1) mouse_driver.states.pop_front();
    *buttons = state.buttons;
    *x = state.x;
    *y = state.y;
}

__attribute__((weak)) void mouse_driver_set_graphics_cursor(int16_t hot_x, int16_t hot_y,
                                                            const uint16_t *masks) {
    ++mouse_driver.cursor_sets;
    mouse_driver.hot_x = hot_x;
    mouse_driver.hot_y = hot_y;
    std::memcpy(mouse_driver.masks, masks, sizeof mouse_driver.masks);
}
