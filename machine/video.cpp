/*
 * Keeps segment A000h as one 64 KiB array, zeroed at start.
 */
#include "machine/video.h"

static uint8_t segment_a000[65536];

uint8_t *video_segment_a000() { return segment_a000; }
