#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine receives over its links what the Linux build
# receives: from a Game Boy on the exec link (exec_gameboy, each build's
# own, started through cmd /c), and over the emulator link from the Linux
# build both ways, pixor.exe listening (bgb:listen) and connecting (bgb:).
# Each received picture is SAVEd in slot 0 and compared byte for byte.
# Arguments: the Linux build's directory, the Windows build's, the source tree.
set -eu
linux=$1
windows=$2
source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/links.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'click 280 47\nwait prints\nkey tap space\nwait 20\nclick 280 81\nclick 280 64\n' \
    >"$work/receive.txt"
# Slot 0's whole picture printed over the link, then QUIT.
printf 'click 92 176\nclick 84 176\nwait 1000\nclick 280 116\nclick 280 64\n' >"$work/send.txt"
status=0

album() {
    mkdir "$work/$1"
    cp "$source/data/PIXOR.pcx" "$work/receive.txt" "$work/send.txt" "$work/$1/"
    head -c 602 /dev/zero >"$work/$1/ALBUM.DAT"
}
pixor_linux() { "$linux/pixor" --headless "$@" </dev/null; }
pixor_windows() { wine "$windows/pixor.exe" --headless "$@" </dev/null; }
# Runs a build's PIXOR in the album named: BUILD ALBUM OPTIONS...
run() {
    build=$1 where=$2
    shift 2
    (cd "$work/$where" && "pixor_$build" "$@" >console.txt 2>errors.txt) ||
        { echo "FAIL: $build PIXOR in $where: status $?: $(cat "$work/$where/errors.txt")" >&2 && return 1; }
}
same() {
    for file in ALBUM.DAT GBPIC000.DAT; do
        if [ ! -s "$work/$1/$file" ] || ! cmp -s "$work/$1/$file" "$work/$2/$file"; then
            echo "FAIL: $2's $file is not $1's: $(cat "$work/$2/errors.txt")" >&2
            status=1
        fi
    done
}

album exec_linux
album exec_windows
run linux exec_linux --script receive.txt --link "exec:$linux/tests/exec_gameboy"
run windows exec_windows --script receive.txt \
    --link "exec:$(winepath -w "$windows/tests/exec_gameboy.exe")"
same exec_linux exec_windows

# The Linux build prints what it received into pixor.exe, and pixor.exe
# back into the Linux build. The listening side takes a free port, which
# it names once it waits.
listen_and_send() {
    receiver=$1 sender=$2
    album "${receiver}_receives"
    run "$receiver" "${receiver}_receives" --script receive.txt --link bgb:listen:0 &
    listener=$!
    port=
    for i in $(seq 200); do
        port=$(sed -n 's/.*waiting on 127.0.0.1:\([0-9]*\).*/\1/p' \
            "$work/${receiver}_receives/errors.txt" 2>/dev/null)
        [ -n "$port" ] && break
        sleep 0.1
    done
    run "$sender" exec_$sender --script send.txt --link "bgb:127.0.0.1:$port" || status=1
    wait $listener || status=1
    same exec_linux "${receiver}_receives"
}
listen_and_send windows linux
listen_and_send linux windows
exit $status
