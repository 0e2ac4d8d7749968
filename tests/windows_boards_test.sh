#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The boards on COM ports under Wine: the stand-in boards (the Linux build's
# stand_in_serve) on pseudo terminals, each mapped into the Wine prefix as
# a COM port, and the same boards on the Linux build's device paths. What a
# capture board sends, pixor.exe and pixor-album.exe store as the Linux
# build's programs do, byte for byte (and from a pipe); what they print on a printer board,
# the board takes as it takes the Linux build's prints, reset and all. A
# missing port, a port in use and a rate the port does not set are one line
# each. Wine sets 250000 baud as 38400: the printer board runs at 500000.
# Arguments: the Linux build's directory, the Windows build's, the source tree.
. "$(dirname "$0")/support/windows_scripts.sh"
linux=$1
windows=$2
source=$3
serve=$linux/tests/stand_in_serve
capture=$source/tests/fixtures/captures/game-boy-camera.txt
ports=$WINEPREFIX/dosdevices
# OK, every print, the space bar, SAVE to slot 0, QUIT.
printf 'click 280 47\nwait prints\nkey tap space\nwait 20\nclick 280 81\nclick 280 64\n' \
    >"$work/receive.txt"
# PRINT slot 0, QUIT.
printf 'click 280 116\nclick 280 64\nquit\n' >"$work/print.txt"
# Holds the port four seconds, QUIT.
printf 'wait 4000\nclick 280 64\n' >"$work/hold.txt"

album() {
    mkdir "$work/$1"
    cp "$source/data/PIXOR.pcx" "$work/receive.txt" "$work/print.txt" "$work/hold.txt" "$work/$1/"
    head -c 602 /dev/zero >"$work/$1/ALBUM.DAT"
}
# BUILD ALBUM PROGRAM ARGUMENTS...: run in the album, its lines in errors.txt.
run() {
    build=$1 where=$2
    shift 2
    (cd "$work/$where" && "${build}_program" "$@" </dev/null >console.txt 2>errors.txt) ||
        fail "$build $1 in $where: status $?: $(cat "$work/$where/errors.txt")"
}
# The device a build opens for the board at LINK: a COM port's name under
# Wine, the link itself on Linux. LINK is made by the board: BUILD NAME.
port_link() {
    if [ "$1" = windows ]; then echo "$ports/$2"; else echo "$work/$2"; fi
}
port_name() {
    if [ "$1" = windows ]; then echo "$2" | tr a-z A-Z; else echo "$work/$2"; fi
}
started() {
    grep -q ready "$1"
}
# A capture board at the port: BUILD NAME; its process in $board.
capture_board() {
    "$serve" capture "$capture" "$(port_link "$1" "$2")" 65536 30 >"$work/$2.serve" &
    board=$!
    within 10 started "$work/$2.serve" || fail "the capture board did not start"
}
# A printer board at the port until printer_done: BUILD NAME BAUD.
printer_board() {
    report=$work/$1-$2.report
    "$serve" printer "$(port_link "$1" "$2")" "$3" "$report" >"$work/$2.serve" &
    board=$!
    within 10 started "$work/$2.serve" || fail "the printer board did not start"
}
printer_done() {
    kill "$board"
    wait "$board" || fail "the printer board: status $?"
}
same() {
    for file in ALBUM.DAT GBPIC000.DAT; do
        [ -s "$work/$1/$file" ] && cmp -s "$work/$1/$file" "$work/$2/$file" ||
            fail "$2's $file is not $1's: $(cat "$work/$2/errors.txt")"
    done
}
said() {
    grep -qF "$2" "$work/$1/errors.txt" || fail "$1 did not say '$2': $(cat "$work/$1/errors.txt")"
}

for build in linux windows; do
    # PIXOR receives from the capture board, then prints slot 0 on the
    # printer board; pixor-album stores what the capture board sends, then
    # prints slot 0.
    album "$build"
    capture_board $build com5
    run $build $build pixor --headless --script receive.txt \
        --link "capture:$(port_name $build com5),clock=65536,gap=30"
    wait "$board"
    said $build "capture: $(port_name $build com5) went away"
    printer_board $build com6 500000
    run $build $build pixor --headless --script print.txt \
        --link "printer-board:$(port_name $build com6),baud=500000"
    printer_done
    said $build "$(port_name $build com6): printed (9 bands)"

    album "$build-album"
    capture_board $build com5
    run $build "$build-album" pixor-album capture "$(port_name $build com5)" --to-album 0
    wait "$board"
    printer_board $build com7 500000
    run $build "$build-album" pixor-album print 0 --board "$(port_name $build com7)" --baud 500000
    printer_done

    # The same capture from a pipe on standard input.
    album "$build-pipe"
    (cd "$work/$build-pipe" && cat "$capture" | "${build}_program" pixor-album capture - \
        --to-album 0 >console.txt 2>errors.txt) || fail "$build pixor-album capture -: status $?"
done
same linux windows
same linux-album windows-album
same linux-pipe windows-pipe
for report in com6 com7; do
    grep -q '^print: ' "$work/linux-$report.report" || fail "no print on Linux's $report"
    ! grep breach "$work/windows-$report.report" || fail "breaches of the protocol on $report"
    cmp -s "$work/linux-$report.report" "$work/windows-$report.report" ||
        fail "$report took other prints from the Windows build: $(diff "$work/linux-$report.report" "$work/windows-$report.report" | head -5)"
done

# The ways opening a port fails, one line each with status 1.
fails() {
    where=$1 line=$2
    shift 2
    (cd "$work/$where" && windows_program "$@" </dev/null >console.txt 2>errors.txt) &&
        fail "$* opened"
    said "$where" "$line"
}
fails windows "no such port COM9 (ports here: " pixor --headless --link capture:COM9
fails windows-album "no such port COM9 (ports here: " pixor-album capture COM9
printer_board windows com6 250000
fails windows "COM6 does not take 250000 baud 8N1 (it set 38400 baud)" \
    pixor --headless --link printer-board:COM6
(cd "$work/windows" && windows_program pixor --headless --script hold.txt --link capture:COM6 \
    </dev/null >holder.txt 2>&1) &
holder=$!
within 30 grep -q "COM6:1: 'Printer' is not a hex byte" "$work/windows/holder.txt" ||
    fail "the first program did not open COM6: $(cat "$work/windows/holder.txt")"
fails windows "COM6 is in use by another program" pixor --headless --link capture:COM6
fails windows-album "COM6 is in use by another program" pixor-album capture '\\.\COM6'
wait "$holder"
printer_done
