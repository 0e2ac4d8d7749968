#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer under Wine (the prefix scripts/wine.sh made): /S
# installs both programs, the background image, the licence and the README
# in Program Files\PIXOR, the Start-menu entry that runs pixor --user-album
# and the uninstaller Windows lists; the uninstaller's /S removes them all.
# Arguments: the installer, then pixor.exe as built.
. "$(dirname "$0")/support/windows_scripts.sh"
installer=$1
built=$2
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\PIXOR'
dir=$WINEPREFIX/drive_c/Program\ Files/PIXOR
entry=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/PIXOR.lnk
wine "$installer" /S || fail "the silent install ended with status $?"
for file in pixor.exe pixor-album.exe PIXOR.pcx LICENSE.txt README.txt uninstall.exe; do
    [ -f "$dir/$file" ] || fail "$file is not in Program Files\\PIXOR"
done
cmp -s "$built" "$dir/pixor.exe" || fail "the installed pixor.exe is not the one built"
[ -f "$entry" ] || fail "no Start-menu entry"
# A shortcut holds its target and arguments in UTF-16.
strings -el "$entry" | grep -qx -- '--user-album' || fail "the Start-menu entry does not say --user-album"
strings -el "$entry" | grep -q 'PIXOR\\pixor.exe' || fail "the Start-menu entry does not start pixor.exe"
uninstall=$(wine reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r') ||
    fail "no uninstall key"
echo "$uninstall" | grep -q 'PIXOR\\uninstall.exe' || fail "the uninstall key names no uninstaller: $uninstall"
wine "$dir/pixor-album.exe" --version >/dev/null 2>&1 || fail "the installed pixor-album.exe does not run"

wine "$dir/uninstall.exe" /S || fail "the silent uninstall ended with status $?"
# The uninstaller runs on from a copy of itself and removes the original.
within 30 test ! -e "$dir" || fail "Program Files\\PIXOR is still there: $(ls "$dir")"
[ ! -e "$entry" ] || fail "the Start-menu entry is still there"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall key is still there"; fi
echo "installed and uninstalled"
