#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws PIXOR's background image and writes it as "PIXOR.pcx".

The image carries everything on the main screen that the program does not
draw itself: the captions of the option rows and sliders, the start marks of
the options, the cells of the album strip, the title and the frames. Every
control the program draws has its fixed place; this script keeps captions
out of those places and refuses to write an image that breaks that rule.

Usage: make_background.py [OUTPUT.pcx] [--png PREVIEW.png]
"""

import struct
import sys

WIDTH, HEIGHT = 320, 200

# Entries 0 to 3 are the program's four shades, lightest first, as the
# picture view shows a picture's colour numbers.
SHADES = [(224, 248, 208), (136, 192, 112), (52, 104, 86), (8, 24, 32)]
PANEL = 4  # the panels behind the controls
DESK = 5  # the space around the panels
EXTRA = [(190, 220, 168), (160, 196, 140)]

INK = 3
LIGHT = 0

# A 3 x 5 capital font; "#" is ink.
FONT = {
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "G": [".##", "#..", "#.#", "#.#", ".##"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#", "##", ".#", ".#", ".#"],
    "2": ["##.", "..#", ".#.", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
    "-": ["...", "...", "###", "...", "..."],
    ".": [".", ".", ".", ".", "#"],
    " ": ["..", "..", "..", "..", ".."],
}

# The controls the program draws, as inclusive rectangles (x0, y0, x1, y1).
# Nothing of the image's own captions may lie inside one.
VIEW = (80, 32, 239, 175)


def button(top, left, bottom, right):
    return (left - 1, top - 1, right + 1, bottom + 1)  # with its outline


SLIDERS = [(5, 130, 180), (20, 135, 180), (35, 135, 180), (50, 117, 180)]
CONTROLS = (
    [VIEW]
    + [button(*r) for r in [(45, 242, 162, 254), (32, 242, 44, 254), (162, 242, 174, 254)]]
    + [button(top, 263, top + 11, 301) for top in (42, 59, 76, 93, 110)]
    + [button(top + 2, x + 2, bottom + 1, x + 5) for x, top, bottom in SLIDERS]  # tracks
    + [(x, top, x + 7, bottom + 4) for x, top, bottom in SLIDERS]  # knob travel
    + [(x - 2, 185, x + 9, 189) for x, _, _ in SLIDERS]  # readouts
    + [(79 + 8 * (s % 20), 178 if s < 20 else 189, 91 + 8 * (s % 20), 199) for s in range(40)]
)

# The option rows: mark corner, caption, whether the row is a start choice,
# and the band of rows that answers the mouse (x 7 to 49).
OPTIONS = [
    ((7, 9), "LIVE VIEW", True, (7, 14)),
    ((7, 28), "BMP", True, (26, 32)),
    ((7, 36), "PCX", False, (34, 40)),
    ((7, 44), "GBR", False, (42, 48)),
    ((7, 52), "C SOURCE", False, (50, 56)),
    ((7, 60), "DUMP", False, (58, 65)),
    ((7, 77), "WHOLE", True, (75, 81)),
    ((7, 85), "SCREEN", False, (83, 89)),
    ((7, 93), "INNER", False, (91, 97)),
]
MARKS = [(x, y, x + 2, y + 1) for (x, y), _, _, _ in OPTIONS]


class Image:
    def __init__(self):
        self.pixels = bytearray([DESK] * (WIDTH * HEIGHT))
        self.captions = []  # every caption pixel, for the layout check

    def put(self, x, y, colour):
        assert 0 <= x < WIDTH and 0 <= y < HEIGHT, (x, y)
        self.pixels[x + WIDTH * y] = colour

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y0, colour)
            self.put(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.put(x0, y, colour)
            self.put(x1, y, colour)

    def text(self, x, y, words, colour=INK, scale=1):
        """Writes words with (x, y) the top-left corner; returns the right edge."""
        for i, letter in enumerate(words):
            glyph = FONT[letter]
            for j, row in enumerate(glyph):
                for k, bit in enumerate(row):
                    if bit == "#":
                        for dy in range(scale):
                            for dx in range(scale):
                                px, py = x + k * scale + dx, y + j * scale + dy
                                self.put(px, py, colour)
                                self.captions.append((px, py))
            x += (len(glyph[0]) + (1 if i + 1 < len(words) else 0)) * scale
        return x - 1


def text_width(words, scale=1):
    return (sum(len(FONT[c][0]) for c in words) + len(words) - 1) * scale


def draw():
    image = Image()

    # Left panel: options and the printer's sliders.
    image.fill(0, 0, 74, 199, PANEL)
    image.frame(0, 0, 74, 199, INK)
    image.text(13, 2, "OPTIONS", 2)
    image.text(13, 18, "EXPORT", 2)
    image.text(13, 68, "REGION", 2)
    image.text(5, 104, "PRINTER", 2)
    for (x, y), caption, chosen, (band_top, band_bottom) in OPTIONS:
        image.frame(x - 1, y - 1, x + 3, y + 2, 2)
        image.fill(x, y, x + 2, y + 1, INK if chosen else LIGHT)
        assert band_top <= y - 1 and y + 3 <= band_bottom, caption
        right = image.text(13, y - 1, caption)
        assert right <= 49, (caption, right)
    image.fill(2, 110, 72, 110, 2)
    for (x, _, _), caption in zip(SLIDERS, ["SPD", "TOP", "BOT", "EXP"]):
        image.text(x - 2, 192, caption)

    # The picture view and its album strip.
    image.fill(76, 0, 258, 199, PANEL)
    image.frame(76, 0, 258, 199, INK)
    title = "PIXOR"
    left = 160 - text_width(title, 3) // 2
    right = image.text(left, 9, title, INK, 3)
    image.text(right + 4, 19, "V1.3", 2)
    image.frame(VIEW[0] - 1, VIEW[1] - 1, VIEW[2] + 1, VIEW[3] + 1, INK)
    image.fill(*VIEW, LIGHT)
    strip_rows = [(177, 182), (184, 195)]
    for row, (top, bottom) in enumerate(strip_rows):
        for column in range(20):
            x0 = 80 + 8 * column
            shade = 1 if (row + column) % 2 == 0 else 0
            image.fill(x0, top, x0 + 7, bottom, shade)
            image.frame(x0, top, x0 + 7, bottom, 2)

    # The command buttons.
    image.fill(259, 0, 319, 199, PANEL)
    image.frame(259, 0, 319, 199, INK)
    image.text(265, 30, "COMMANDS", 2)
    image.text(272, 180, "ALBUM")
    image.text(266, 188, "SLOT 0-39", 2)
    return image


def check_layout(image):
    for x, y in image.captions:
        for x0, y0, x1, y1 in CONTROLS + MARKS:
            assert not (x0 <= x <= x1 and y0 <= y <= y1), ((x, y), (x0, y0, x1, y1))


def palette():
    colours = SHADES + [EXTRA[0], EXTRA[1]]
    colours += [(0, 0, 0)] * (256 - len(colours))
    return bytes(c for rgb in colours for c in rgb)


def encode_pcx(pixels):
    header = struct.pack(
        "<BBBBHHHHHH",
        10,  # maker
        5,  # version: 256-colour palette at the end
        1,  # run-length encoding
        8,  # bits per pixel
        0,
        0,
        WIDTH - 1,
        HEIGHT - 1,
        WIDTH,
        HEIGHT,
    )
    header += bytes(48)  # 16-colour palette, unused
    header += struct.pack("<BBHH", 0, 1, WIDTH, 1)  # reserved, planes, bytes per line, colour
    header += bytes(128 - len(header))
    data = bytearray()
    for y in range(HEIGHT):
        row = pixels[y * WIDTH : (y + 1) * WIDTH]
        x = 0
        while x < WIDTH:
            run = 1
            while x + run < WIDTH and run < 63 and row[x + run] == row[x]:
                run += 1
            if run > 1 or row[x] >= 0xC0:
                data += bytes([0xC0 | run, row[x]])
            else:
                data.append(row[x])
            x += run
    return header + bytes(data) + b"\x0c" + palette()


def main(argv):
    output = "PIXOR.pcx"
    preview = None
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--png":
            preview = args.pop(0)
        else:
            output = arg
    image = draw()
    check_layout(image)
    encoded = encode_pcx(image.pixels)
    with open(output, "wb") as out:
        out.write(encoded)

    # Read back with an independent PCX reader.
    from PIL import Image as PillowImage

    with PillowImage.open(output) as back:
        assert back.size == (WIDTH, HEIGHT) and back.mode == "P"
        assert back.tobytes() == bytes(image.pixels)
        assert bytes(back.getpalette()[: 3 * 256]) == palette()
        if preview:
            back.convert("RGB").save(preview)


if __name__ == "__main__":
    main(sys.argv[1:])
