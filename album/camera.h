// SPDX-License-Identifier: GPL-3.0-or-later
// The save of a Game Boy Camera (its 128 KiB of battery-backed memory): where
// the photos and their index lie.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t CAMERA_SAVE_BYTES = 0x20000;
constexpr int CAMERA_SLOTS = 30;
// Photo slot n's tiles at CAMERA_PHOTOS_AT + n * CAMERA_SLOT_BYTES: 16 x 14
// tiles in row order; its frame number further on in the slot.
constexpr size_t CAMERA_PHOTOS_AT = 0x2000;
constexpr size_t CAMERA_SLOT_BYTES = 0x1000;
constexpr size_t CAMERA_PHOTO_BYTES = 0xE00;
constexpr size_t CAMERA_FRAME_NUMBER_AT = 0xF54;
constexpr int CAMERA_TILE_COLUMNS = 16, CAMERA_TILE_ROWS = 14;
// The index: a byte a slot (the photo's number minus one, or
// CAMERA_NO_PHOTO), "Magic", a sum and an XOR over both; then its echo.
constexpr size_t CAMERA_INDEX_AT = 0x11B2;
constexpr size_t CAMERA_MAGIC_AT = 0x11D0;
constexpr size_t CAMERA_CHECK_AT = 0x11D5;
constexpr size_t CAMERA_INDEX_BYTES = 0x25; // the slots' bytes to the checks
constexpr size_t CAMERA_ECHO_AT = CAMERA_INDEX_AT + CAMERA_INDEX_BYTES;
constexpr uint8_t CAMERA_NO_PHOTO = 0xFF;
// The picture the camera's games use, laid out as a photo.
constexpr size_t CAMERA_FACE_AT = 0x11FC;

// The two check bytes of a copy of the index (from its first slot byte):
// an 8-bit sum from 0x4E and an 8-bit XOR from 0x54 over the slots' bytes
// and "Magic".
void camera_index_checks(const uint8_t *index, uint8_t *sum, uint8_t *exclusive_or);
