#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Each Windows program given imports only DLLs that Windows itself has,
# its API sets and those in the Wine prefix's system32: the C++ runtime, the threads and
# the libraries are linked in, so nothing else needs installing beside it.
set -eu
system=$WINEPREFIX/drive_c/windows/system32
status=0
for program in "$@"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^.*DLL Name: //p')
    [ -n "$dlls" ] || { echo "FAIL: $program imports no DLL: not a Windows program?" >&2; status=1; }
    for dll in $dlls; do
        # api-ms-win-* names are Windows' API sets, which its loader
        # resolves to its own DLLs. Windows' file names are case-blind.
        case $dll in api-ms-win-* | API-MS-WIN-*) continue ;; esac
        if [ -z "$(find "$system" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
            echo "FAIL: $(basename "$program") needs $dll, which Windows does not have" >&2
            status=1
        fi
    done
done
exit $status
