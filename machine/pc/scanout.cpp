// The scan-out: what the monitor shows of the VGA's state, the mouse
// pointer laid over it, and screenshots of it as PNG files.
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/font.h"
#include "common/png_file.h"
#include "machine/console.h"
#include "machine/core/boot.h"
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

bool save_screenshot(const std::string &path) {
    auto scanout = std::make_unique<Scanout>();
    scanout_capture(scanout.get());
    Frame frame;
    scanout_render(*scanout, &frame);
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    std::vector<const uint8_t *> rows(size_t(frame.height));
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        rgb[3 * i] = uint8_t(frame.pixels[i] >> 16);
        rgb[3 * i + 1] = uint8_t(frame.pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(frame.pixels[i]);
    }
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * size_t(frame.width) * 3;
    PngImage image;
    image.kind = PngKind::rgb;
    image.width = frame.width;
    image.height = frame.height;
    image.rows = rows.data();
    std::string reason;
    if (write_png_file(path.c_str(), image, &reason)) return true;
    console_error("pixor: screenshot not written: %s\n", reason.c_str());
    machine_note_failure();
    return false;
}
