// VGA video memory, segment A000h: 64 KiB; in mode 13h the first 64000
// bytes are the 320 x 200 screen, one colour index per pixel.
#pragma once

#include <cstdint>

constexpr int VIDEO_WIDTH = 320;
constexpr int VIDEO_HEIGHT = 200;

uint8_t *video_segment_a000();
