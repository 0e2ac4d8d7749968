// SPDX-License-Identifier: GPL-3.0-or-later
// The scan-out: what the monitor shows of the VGA's state, with the mouse
// pointer laid over it.
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/font.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/pc/scanout.h"
#include "machine/pc/vga.h"
#include "machine/video.h"

namespace {

constexpr uint32_t TEXT_FOREGROUND = 0xAAAAAA;
constexpr uint32_t TEXT_BACKGROUND = 0x000000;

// The VGA reads video memory while the processor writes it, without any
// lock: a frame may show half of an update, as on the hardware. Kept out
// of the race detector on purpose, and read word by word so that the copy
// is not turned into a library call the detector would check.
__attribute__((no_sanitize("thread"))) void copy_video_memory(uint8_t *to) {
    const volatile uint64_t *from =
        reinterpret_cast<const volatile uint64_t *>(video_segment_a000());
    for (size_t i = 0; i < 64000 / 8; ++i) {
        uint64_t word = from[i];
        std::memcpy(to + 8 * i, &word, 8);
    }
}

uint32_t dac_colour(const uint8_t *dac, uint8_t index) {
    auto level = [](uint8_t value) { return uint32_t((value << 2) | (value >> 4)) & 0xFF; };
    const uint8_t *rgb = dac + 3 * index;
    return level(rgb[0]) << 16 | level(rgb[1]) << 8 | level(rgb[2]);
}

void render_graphics(const Scanout &scanout, Frame *frame) {
    frame->width = 320;
    frame->height = 200;
    uint8_t indices[64000];
    std::memcpy(indices, scanout.memory, sizeof indices);
    const PointerState &pointer = scanout.pointer;
    if (pointer.shown) {
        int left = pointer.x / 2 - pointer.hot_x;
        int top = pointer.y - pointer.hot_y;
        for (int row = 0; row < 16; ++row) {
            int y = top + row;
            if (y < 0 || y >= 200) continue;
            for (int column = 0; column < 16; ++column) {
                int x = left + column;
                if (x < 0 || x >= 320) continue;
                uint16_t bit = uint16_t(0x8000 >> column);
                uint8_t and_mask = (pointer.masks[row] & bit) ? 0xFF : 0x00;
                uint8_t xor_mask = (pointer.masks[16 + row] & bit) ? POINTER_COLOUR : 0x00;
                uint8_t &pixel = indices[y * 320 + x];
                pixel = uint8_t((pixel & and_mask) ^ xor_mask);
            }
        }
    }
    frame->pixels.resize(64000);
    for (int i = 0; i < 64000; ++i) frame->pixels[i] = dac_colour(scanout.dac, indices[i]);
}

void render_text(const Scanout &scanout, Frame *frame) {
    frame->width = TEXT_COLUMNS * TEXT_CELL_WIDTH;
    frame->height = TEXT_ROWS * TEXT_CELL_HEIGHT;
    frame->pixels.assign(size_t(frame->width * frame->height), TEXT_BACKGROUND);
    for (int row = 0; row < TEXT_ROWS; ++row)
        for (int column = 0; column < TEXT_COLUMNS; ++column) {
            uint8_t character = scanout.text[row][column];
            // Each glyph row is shown twice: 8 rows fill the 16-row cell.
            for (int y = 0; y < TEXT_CELL_HEIGHT; ++y) {
                uint32_t *pixel =
                    frame->pixels.data() +
                    size_t((row * TEXT_CELL_HEIGHT + y) * frame->width + column * TEXT_CELL_WIDTH);
                for (int x = 0; x < TEXT_CELL_WIDTH; ++x)
                    if (font_cell_lit(character, x, y / 2)) pixel[x] = TEXT_FOREGROUND;
            }
        }
}

} // namespace

void scanout_capture(Scanout *scanout) {
    scanout->mode = video_mode();
    copy_video_memory(scanout->memory);
    video_read_dac(scanout->dac);
    video_read_text(scanout->text);
    mouse_driver_pointer(&scanout->pointer);
}

void scanout_render(const Scanout &scanout, Frame *frame) {
    if (scanout.mode == VIDEO_MODE_13H)
        render_graphics(scanout, frame);
    else
        render_text(scanout, frame);
}

namespace {

bool same_screen(const Scanout &a, const Scanout &b) {
    if (a.mode != b.mode) return false;
    if (a.mode == VIDEO_MODE_13H) {
        const PointerState &p = a.pointer, &q = b.pointer;
        if (p.shown != q.shown) return false;
        if (p.shown && (p.x / 2 != q.x / 2 || p.y != q.y || p.hot_x != q.hot_x ||
                        p.hot_y != q.hot_y || std::memcmp(p.masks, q.masks, sizeof p.masks) != 0))
            return false;
        return std::memcmp(a.memory, b.memory, sizeof a.memory) == 0 &&
               std::memcmp(a.dac, b.dac, sizeof a.dac) == 0;
    }
    return std::memcmp(a.text, b.text, sizeof a.text) == 0;
}

} // namespace

bool scanout_frame_if_changed(Frame *frame, bool always) {
    static auto previous = std::make_unique<Scanout>();
    static auto current = std::make_unique<Scanout>();
    scanout_capture(current.get());
    if (!always && same_screen(*current, *previous)) return false;
    scanout_render(*current, frame);
    std::swap(current, previous);
    return true;
}
