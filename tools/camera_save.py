#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lays a print of the camera's own frame in a Game Boy Camera's save.

    camera_save.py PICTURE SAVE

PICTURE is an album picture of such a print (20 x 18 tiles, the frame's
band of lettering at the top): its 16 x 14 tiles from tile (2, 4) become
photo 1 of SAVE, as the camera keeps it, with the index and its checks.
"""
import sys

screen = open(sys.argv[1], 'rb').read()
save = bytearray(0x20000)
for row in range(14):
    start = (4 + row) * 320 + 2 * 16
    save[0x2000 + row * 256:0x2000 + (row + 1) * 256] = screen[start:start + 256]
index = bytes([0] + [0xFF] * 29) + b'Magic'
total, exclusive = 0x4E, 0x54
for byte in index:
    total, exclusive = (total + byte) & 0xFF, exclusive ^ byte
index += bytes([total, exclusive])
save[0x11B2:0x11B2 + len(index)] = index
save[0x11D7:0x11D7 + len(index)] = index
open(sys.argv[2], 'wb').write(save)
