#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine writes what the Linux build writes, byte for
# byte: a headless reception saved in slot 0 ("ALBUM.DAT" and the picture
# file), the four exports of it and the link dump, and pixor-album's PNG
# and GIF of the slot; from the simulated Game Boy and from a real capture.
# Each build runs in a directory of its own with the same files.
# Arguments: the Linux build's directory, the Windows build's, the source tree.
. "$(dirname "$0")/support/windows_scripts.sh"
linux=$1
windows=$2
source=$3

# Receive, SAVE in slot 0, then EXPORT in each choice (BMP, PCX, GBR, C,
# the link dump) and QUIT.
{
    printf 'click 280 47\nwait prints\nkey tap space\nwait 20\nclick 280 81\nwait 20\n'
    for row in 29 37 45 53 61; do printf 'click 20 %s\nclick 280 98\nwait 20\n' $row; done
    printf 'click 280 64\n'
} >"$work/script.txt"

run() {
    dir=$work/$1
    link=$2
    shift 2
    mkdir "$dir"
    cp "$source/data/PIXOR.pcx" "$source/tests/fixtures/captures/game-boy-camera.txt" "$work/script.txt" "$dir/"
    head -c 602 /dev/zero >"$dir/ALBUM.DAT"
    (
        cd "$dir"
        "$@" pixor --headless --script script.txt --link "$link" \
            </dev/null >console.txt 2>errors.txt || { echo "pixor: status $?" && cat errors.txt; }
        "$@" pixor-album png 0 </dev/null >/dev/null 2>>errors.txt || echo "pixor-album png: status $?"
        "$@" pixor-album gif 0 --out picture.gif </dev/null >/dev/null 2>>errors.txt ||
            echo "pixor-album gif: status $?"
    ) >"$dir.failed"
    [ ! -s "$dir.failed" ] || fail "$(basename "$dir"): $(cat "$dir.failed")"
}

status=0
for link in gameboy capture:game-boy-camera.txt; do
    name=${link%%:*}
    run "linux-$name" "$link" linux_program
    run "windows-$name" "$link" windows_program
    for file in ALBUM.DAT GBPIC000.DAT GBPIC000.BMP GBPIC000.PCX GBPIC000.GBR GBPIC000.C Data.out \
        GBPIC000.png picture.gif; do
        linux_file=$work/linux-$name/$file
        windows_file=$work/windows-$name/$file
        if [ ! -s "$linux_file" ]; then
            echo "FAIL: $link: the Linux build wrote no $file" >&2
            status=1
        elif ! cmp -s "$linux_file" "$windows_file"; then
            echo "FAIL: $link: $file differs: $(cmp "$linux_file" "$windows_file" 2>&1 | head -1)" >&2
            status=1
        fi
    done
done
exit $status
