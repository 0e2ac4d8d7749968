#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures of `pixor-album camera` and of the paper look:
# the photo of the shared camera print, laid in a camera's save as photo 1
# (as the camera keeps it), then written plain, in a frame drawn here, and
# printed on yellow paper. Run from the source tree with the path of a
# built pixor-album (default build/dev/pixor-album); python3 with Pillow
# draws the frame.
set -e
album_tool=$(realpath "${1:-build/dev/pixor-album}")
capture=$(realpath tests/fixtures/captures/game-boy-camera.txt)
docs=$(realpath docs)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$album_tool" -q -C "$scratch" capture "$capture" --to-album 0
python3 tools/camera_save.py "$scratch/GBPIC000.DAT" "$scratch/camera.sav"
python3 - "$scratch" <<'EOF'
import sys
from PIL import Image
scratch = sys.argv[1]
# A frame: diagonal stripes of the two greys, a black line around the edge
# and around the photo's window at (16, 16), which stays white.
frame = Image.new('P', (160, 144))
frame.putpalette([255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0])
for y in range(144):
    for x in range(160):
        if 16 <= x < 144 and 16 <= y < 128:
            shade = 0
        elif x < 2 or y < 2 or x >= 158 or y >= 142 or x in (14, 145) and 14 <= y <= 129 \
                or y in (14, 129) and 14 <= x <= 145:
            shade = 3
        elif 15 <= x <= 144 and 15 <= y <= 128:
            shade = 0
        else:
            shade = 1 + (x + y) // 6 % 2
        frame.putpixel((x, y), shade)
frame.save(scratch + '/frame.png')
EOF
cd "$scratch"
"$album_tool" -q camera camera.sav --scale 2 --out plain
"$album_tool" -q camera camera.sav --frame frame.png --scale 2 --out framed
"$album_tool" -q camera camera.sav --look print --paper yellow --out printed
cp plain/camera-01.png "$docs/camera-photo.png"
cp framed/camera-01.png "$docs/camera-frame.png"
cp printed/camera-01.png "$docs/paper-look.png"
