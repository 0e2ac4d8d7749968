#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/contact-sheet.png, the README's picture: the prints of the
# shared link captures, put in a scratch album by `pixor-album capture` and
# laid out by `pixor-album sheet`. Run from the source tree with the path of
# a built pixor-album (default build/dev/pixor-album).
set -e
album_tool=$(realpath "${1:-build/dev/pixor-album}")
captures=$(realpath tests/fixtures/captures)
out=$(realpath docs)/contact-sheet.png
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
slot=0
for capture in "$captures"/*.txt; do
    "$album_tool" -C "$scratch" capture "$capture" --split --to-album $slot
    slot=$((slot + 1))
done
"$album_tool" -C "$scratch" sheet --palette pocket --out "$out"
