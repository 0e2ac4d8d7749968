#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws PIXOR's icon from its own background image and writes it as PNG.

The icon is the "P" of the title in "PIXOR.pcx" (its 3 x 5 font cells drawn
2 x 2 here), on the panel's colour in a frame of ink, as the picture view
frames a picture: 16 x 16 pixels of the background's palette, enlarged
without smoothing to each size a desktop asks for. Run it after changing the title; commit both.

Usage: make_icons.py [BACKGROUND.pcx] [OUTPUT_DIRECTORY]
"""

import os
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [16, 32, 48, 64, 128, 256]
TILE = 16
# The title's first letter: 3 x 5 font cells of 3 x 3 pixels.
LETTER = (132, 9, 141, 24)
CELL, ICON_CELL = 3, 2
INK, PANEL = 3, 4


def draw(background):
    title = background.crop(LETTER)
    kinds = set(title.getdata())
    if not kinds <= {INK, PANEL} or INK not in kinds:
        sys.exit("make_icons.py: no title letter at %s in the background" % (LETTER,))
    cells = title.resize((title.width // CELL, title.height // CELL), Image.NEAREST)
    letter = cells.resize((cells.width * ICON_CELL, cells.height * ICON_CELL), Image.NEAREST)
    width, height = letter.size
    icon = Image.new("P", (TILE, TILE), PANEL)
    icon.putpalette(background.getpalette())
    for x in range(TILE):
        icon.putpixel((x, 0), INK)
        icon.putpixel((x, TILE - 1), INK)
        icon.putpixel((0, x), INK)
        icon.putpixel((TILE - 1, x), INK)
    icon.paste(letter, ((TILE - width + 1) // 2, (TILE - height) // 2))
    return icon


def main(argv):
    source = argv[0] if argv else os.path.join(HERE, "..", "data", "PIXOR.pcx")
    out = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "packaging", "icons")
    icon = draw(Image.open(source))
    for size in SIZES:
        directory = os.path.join(out, "%dx%d" % (size, size))
        os.makedirs(directory, exist_ok=True)
        scaled = icon.resize((size, size), Image.NEAREST).convert("RGB")
        # No time stamp or other chunk that changes between runs.
        scaled.save(os.path.join(directory, "org.pixor.Pixor.png"), optimize=True)


if __name__ == "__main__":
    main(sys.argv[1:])
