#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The start to the window: from starting each PIXOR given (a .exe under
# Wine) to its window shown on the display, the median of 5 starts, and
# each as a ratio to the first given. Wine opens windows only on the
# display its prefix started with: run it inside scripts/wine.sh's
# wine_start, which makes an Xvfb when there is no display:
#
#   (. scripts/wine.sh && wine_start $PWD/build/windows/wine &&
#    sh bench/window_start.sh build/rel/pixor build/windows/pixor/pixor.exe; wine_stop)
#
# or for Linux alone: xvfb-run -a sh bench/window_start.sh build/rel/pixor
set -eu
work=$(mktemp -d "${TMPDIR:-/tmp}/window-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
source=$(cd "$(dirname "$0")/.." && pwd)
cp "$source/data/PIXOR.pcx" "$work/"
head -c 602 /dev/zero >"$work/ALBUM.DAT"

# Waits until PIXOR's window is shown or gone, looking every 10 ms
# (xdotool's own --sync looks every half second), 30 s at most.
await_window() {
    tries=0
    while :; do
        windows=$(xdotool search --onlyvisible --name '^PIXOR$' 2>/dev/null | wc -l)
        case $1:$windows in shown:0 | gone:[1-9]*) ;; *) return 0 ;; esac
        tries=$((tries + 1))
        [ $tries -lt 3000 ] || { echo "$program: its window not $1 in 30 s" >&2; exit 1; }
        sleep 0.01
    done
}

# Milliseconds from the start to the window, once.
start_once() {
    begin=$(date +%s%N)
    case $1 in
    *.exe) (cd "$work" && exec wine "$1" </dev/null >/dev/null 2>&1) & ;;
    *) (cd "$work" && exec "$1" </dev/null >/dev/null 2>&1) & ;;
    esac
    pid=$!
    await_window shown
    end=$(date +%s%N)
    kill $pid
    wait $pid 2>/dev/null || true
    # Until the window is gone, so that the next search finds the next one.
    await_window gone
    echo $(((end - begin) / 1000000))
}

first=
for program in "$@"; do
    times=$(for i in 1 2 3 4 5; do start_once "$program"; done | sort -n | tr '\n' ' ')
    median=$(echo $times | cut -d' ' -f3)
    : "${first:=$median}"
    echo "$program: median $median ms (starts: $times), $(awk "BEGIN { printf \"%.2f\", $median / $first }")x the first"
done
