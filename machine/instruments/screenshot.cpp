// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/instruments/screenshot.h"

#include <memory>
#include <vector>

#include "common/png_file.h"
#include "machine/host/messages.h"
#include "machine/pc/scanout.h"

bool save_screenshot(const std::string &path) {
    auto scanout = std::make_unique<Scanout>();
    scanout_capture(scanout.get());
    Frame frame;
    scanout_render(*scanout, &frame);
    // Three bytes a pixel. Red comes from bits 16-23, green from 8-15 and blue from 0-7, so
    // 0xFF8000 becomes 255, 128, 0.
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    std::vector<const uint8_t *> rows(size_t(frame.height));
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        rgb[3 * i] = uint8_t(frame.pixels[i] >> 16);
        rgb[3 * i + 1] = uint8_t(frame.pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(frame.pixels[i]);
    }
    // The rows point into rgb, which must keep its size and stay alive until the PNG is written.
    // At a width of 320, row 2 starts at byte 1920.
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * size_t(frame.width) * 3;
    PngImage image;
    image.kind = PngKind::rgb;
    image.width = frame.width;
    image.height = frame.height;
    image.rows = rows.data();
    std::string reason;
    if (write_png_file(path.c_str(), image, &reason)) return true;
    failure_line("screenshot not written: %s", reason.c_str());
    return false;
}
