#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The emulator link over loopback between the two builds, both ways: a
# Linux PIXOR prints its slot 0 to pixor.exe listening (bgb:listen), and
# pixor.exe prints to a Linux PIXOR listening (pixor.exe connecting with
# bgb:); each time the receiver saves exactly the picture sent.
# Arguments: the Linux build's pixor, the Windows build's pixor.exe, the
# source tree.
. "$(dirname "$0")/support/windows_scripts.sh"
linux=$1
windows=$2
source=$3

# The receiver: OK, the prints, the space bar, SAVE in slot 0, QUIT. The
# sender: slot 0 selected (down, up the strip), PRINT, QUIT.
printf 'click 280 47\nwait prints\nkey tap space\nwait 20\nclick 280 81\nclick 280 64\n' \
    >"$work/receive.txt"
printf 'click 92 176\nclick 84 176\nwait 1000\nclick 280 116\nclick 280 64\n' >"$work/send.txt"
prepare() {
    mkdir "$work/$1"
    cp "$source/data/PIXOR.pcx" "$work/receive.txt" "$work/send.txt" "$work/$1/"
    head -c 602 /dev/zero >"$work/$1/ALBUM.DAT"
}
# The picture to send: the simulated Game Boy's, received and saved.
prepare picture
(cd "$work/picture" && "$linux" --headless --script receive.txt </dev/null >/dev/null 2>errors.txt) ||
    fail "no picture to send: $(cat "$work/picture/errors.txt")"

# Receives with the first program given (listening), sends with the second.
exchange() {
    name=$1
    shift 1
    receiver=$work/$name-receiver
    sender=$work/$name-sender
    prepare "$name-receiver"
    mkdir "$sender"
    cp "$work/picture/"* "$sender/"
    (cd "$receiver" && exec $1 --headless --script receive.txt --link bgb:listen:0 \
        </dev/null >console.txt 2>errors.txt) &
    listening=$!
    within 30 grep -q 'waiting on 127\.0\.0\.1:[0-9][0-9]* ' "$receiver/errors.txt" ||
        { kill $listening; fail "$name: the receiver did not listen: $(cat "$receiver/errors.txt")"; }
    port=$(sed -n 's/.*waiting on 127\.0\.0\.1:\([0-9][0-9]*\) .*/\1/p' "$receiver/errors.txt")
    (cd "$sender" && $2 --headless --script send.txt --link "bgb:127.0.0.1:$port" \
        </dev/null >console.txt 2>errors.txt) || fail "$name: the sender: status $?: $(cat "$sender/errors.txt")"
    within 30 ended $listening ||
        { kill -9 $listening; fail "$name: the receiver did not end within 30 s of the sender"; }
    wait $listening || fail "$name: the receiver: status $?: $(cat "$receiver/errors.txt")"
    cmp -s "$work/picture/GBPIC000.DAT" "$receiver/GBPIC000.DAT" ||
        fail "$name: the receiver saved another picture: $(cat "$receiver/errors.txt" "$sender/errors.txt")"
}
exchange linux-to-windows "wine $windows" "$linux"
exchange windows-to-linux "$linux" "wine $windows"
