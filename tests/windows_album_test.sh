#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# pixor-album.exe under Wine: a camera's save into PNGs and into the album,
# the album's contact sheet, list and a PNG read back from standard input,
# each the Linux build's byte for byte; and pixor-album.exe importing into
# an album while pixor.exe receives and SAVEs into it, each change under
# the album's lock, none of them lost.
# Arguments: the Linux build's directory, the Windows build's, the source tree.
. "$(dirname "$0")/support/windows_scripts.sh"
linux=$1
windows=$2
source=$3
capture=$source/tests/fixtures/captures/game-boy-camera.txt

# The print of the camera's frame, as an album picture, laid in a save.
mkdir "$work/print"
"$linux/pixor-album" -q -C "$work/print" capture "$capture" --to-album 0 ||
    fail "the Linux build's capture: status $?"
python3 "$source/tools/camera_save.py" "$work/print/GBPIC000.DAT" "$work/camera.sav"

# Each build in a directory of its own, with the same commands.
album_commands() {
    tool=$1
    $tool camera ../camera.sav --scale 2 --out photos &&
        $tool camera ../camera.sav --to-album 3 &&
        $tool png 3 --out - >photo.png &&
        $tool import - 4 <photo.png &&
        $tool sheet all --out sheet.png &&
        $tool list | tr -d '\r' >list.txt
}
for build in linux windows; do
    mkdir "$work/$build"
    cd "$work/$build"
    if [ $build = linux ]; then tool="$linux/pixor-album -q"; else tool="wine $windows/pixor-album.exe -q"; fi
    album_commands "$tool" </dev/null 2>errors.txt || fail "$build: status $?: $(cat errors.txt)"
done
for file in photos/camera-01.png ALBUM.DAT GBPIC003.DAT GBPIC004.DAT photo.png sheet.png list.txt; do
    [ -s "$work/linux/$file" ] || fail "the Linux build wrote no $file"
    cmp -s "$work/linux/$file" "$work/windows/$file" ||
        fail "$file differs: $(cmp "$work/linux/$file" "$work/windows/$file" 2>&1 | head -1)"
done

# A Windows path names the file's directory: written there when it exists,
# one line naming it when it does not.
cd "$work/windows"
wine "$windows/pixor-album.exe" -q sheet 3 --out 'photos\sheet.png' </dev/null 2>errors.txt ||
    fail "sheet into photos\\: status $?: $(cat errors.txt)"
wine "$windows/pixor-album.exe" -q sheet 3 --out sheet-3.png </dev/null 2>>errors.txt
cmp -s photos/sheet.png sheet-3.png || fail "sheet into photos\\ is not the sheet: $(cat errors.txt)"
status=0
wine "$windows/pixor-album.exe" sheet 3 --out 'nowhere\sheet.png' </dev/null 2>errors.txt ||
    status=$?
[ $status = 1 ] && grep -qF 'cannot write nowhere\sheet.png: nowhere: ' errors.txt ||
    fail "sheet into a missing directory: status $status: $(cat errors.txt)"

# pixor.exe receives and SAVEs in slot 0 (its steps on standard input)
# while pixor-album.exe imports into slots 1 to 6: every picture is in the
# album at the end, whole.
mkdir "$work/shared"
cd "$work/shared"
cp "$source/data/PIXOR.pcx" ../windows/photo.png .
head -c 602 /dev/zero >ALBUM.DAT
printf 'click 280 47\nwait prints\nkey tap space\nwait 20\nclick 280 81\nclick 280 64\n' >script.txt
wine "$windows/pixor.exe" --headless --script - <script.txt >console.txt 2>pixor.txt &
pixor=$!
status=0
for slot in 1 2 3 4 5 6; do
    wine "$windows/pixor-album.exe" -q import photo.png $slot </dev/null 2>>album.txt ||
        { status=$? && break; }
done
wait $pixor || fail "pixor.exe: status $?: $(cat pixor.txt)"
[ $status = 0 ] || fail "pixor-album.exe import: status $status: $(cat album.txt)"
[ ! -s pixor.txt ] || fail "pixor.exe said: $(cat pixor.txt)"
wine "$windows/pixor-album.exe" list </dev/null | tr -d '\r' >list.txt
for slot in 0 1 2 3 4 5 6; do
    grep -q "^ *$slot .* whole$" list.txt || fail "slot $slot is not whole in the album: $(cat list.txt)"
done
for slot in 1 2 3 4 5 6; do
    cmp -s GBPIC00$slot.DAT ../windows/GBPIC004.DAT || fail "slot $slot's picture is not the one imported"
done

# No album here: the line names where Windows keeps the user's album.
mkdir "$work/none"
cd "$work/none"
status=0
wine "$windows/pixor-album.exe" list </dev/null >/dev/null 2>errors.txt || status=$?
[ $status = 1 ] && grep -qF 'pixor --user-album keeps it in %LOCALAPPDATA%\pixor)' errors.txt ||
    fail "list without an album: status $status: $(cat errors.txt)"
