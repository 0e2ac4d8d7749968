#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# pixor.exe under Wine opens its window on an X server (Wine's Xvfb) and
# shows the main screen as the Linux build does, pixel for pixel; a click
# on QUIT ends it with status 0, as on Linux.
# Arguments: the Linux build's pixor, the Windows build's pixor.exe, the
# source tree.
. "$(dirname "$0")/support/windows_scripts.sh"
# Wine's display (scripts/wine.sh): Wine opens windows only on the display
# its desktop process has.
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run under scripts/wine.sh's wine_start"
linux=$1
windows=$2
source=$3

# Starts the program given in a directory of its own, waits for its window,
# puts the pointer on it and waits for the main screen (two screenshots
# alike, half a second apart),
# leaves that in NAME.png, then clicks QUIT (screen pixel 280, 64 of the
# 960 x 720 window) and waits up to 20 s for the end.
shoot() {
    name=$1
    shift
    dir=$work/$name
    mkdir "$dir"
    cp "$source/data/PIXOR.pcx" "$dir/"
    head -c 602 /dev/zero >"$dir/ALBUM.DAT"
    (cd "$dir" && exec "$@" </dev/null >console.txt 2>errors.txt) &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^PIXOR$' | head -1)
    [ -n "$window" ] || fail "$name: no window in 60 s: $(cat "$dir/errors.txt")"
    # The pointer to the middle of the view, in both the same place.
    xdotool mousemove --window "$window" 480 360
    for i in $(seq 40); do
        sleep 0.5
        timeout 20 import -window "$window" "$dir/now.png"
        if [ -f "$dir/before.png" ] && compare -metric AE "$dir/before.png" "$dir/now.png" null: 2>/dev/null; then
            break
        fi
        mv "$dir/now.png" "$dir/before.png"
    done
    mv "$dir/now.png" "$work/$name.png"
    xdotool mousemove --window "$window" 841 230 click 1
    within 20 ended $pid || { kill -9 $pid; fail "$name: QUIT did not end it in 20 s"; }
    wait $pid || fail "$name: QUIT ended it with status $?: $(cat "$dir/errors.txt")"
}
shoot linux "$linux"
shoot windows wine "$windows"
[ "$(identify -format '%wx%h' "$work/windows.png")" = "$(identify -format '%wx%h' "$work/linux.png")" ] ||
    fail "the window is $(identify -format '%wx%h' "$work/windows.png") on Windows, $(identify -format '%wx%h' "$work/linux.png") on Linux"
differing=$(compare -metric AE "$work/linux.png" "$work/windows.png" null: 2>&1) ||
    fail "the main screen differs from Linux's in $differing pixels"
