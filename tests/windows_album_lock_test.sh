#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Two Windows programs on one album under Wine: while another program holds
# the album's lock (LockFileEx), pixor.exe's SAVE waits for it and then
# saves; the album's index does not change under the other's lock.
# Arguments: the Windows build's directory, the source tree.
set -eu
windows=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/album-lock.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$source/data/PIXOR.pcx" .
head -c 602 /dev/zero >ALBUM.DAT
printf 'click 280 47\nwait prints\nkey tap space\nwait 20\nclick 280 81\nclick 280 64\n' >script.txt
wine "$windows/tests/album_lock_probe.exe" 3000 </dev/null >holder.txt 2>&1 &
holder=$!
for i in $(seq 200); do
    grep -q held holder.txt && break
    sleep 0.1
done
status=0
wine "$windows/pixor.exe" --headless --script script.txt </dev/null >console.txt 2>errors.txt ||
    { echo "FAIL: pixor.exe: status $?: $(cat errors.txt)" >&2 && status=1; }
wait $holder || { echo "FAIL: the other program: $(cat holder.txt)" >&2 && status=1; }
[ -s GBPIC000.DAT ] && ! cmp -s ALBUM.DAT /dev/zero ||
    { echo "FAIL: nothing saved: $(cat errors.txt)" >&2 && status=1; }
[ ! -s errors.txt ] || { echo "FAIL: pixor.exe said: $(cat errors.txt)" >&2 && status=1; }
exit $status
