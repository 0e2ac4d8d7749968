# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the Windows build's test scripts (installer_test.sh,
# windows_outputs_test.sh, windows_window_test.sh, windows_boards_test.sh):
# a work directory removed at the end, the one failure line, a bounded wait,
# and each build's programs.
set -eu
work=$(mktemp -d "${TMPDIR:-/tmp}/pixor-windows.XXXXXX")
trap '[ -n "${PIXOR_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# within SECONDS COMMAND...: true as soon as COMMAND succeeds, tried every
# 0.1 s; false once SECONDS have gone by.
within() {
    tries=$(($1 * 10))
    shift
    until "$@"; do
        [ $tries -gt 0 ] || return 1
        tries=$((tries - 1))
        sleep 0.1
    done
}

# PROGRAM ARGUMENTS...: the program of the Linux build in $linux, or of the
# Windows build in $windows under Wine.
linux_program() {
    program=$1
    shift
    "$linux/$program" "$@"
}
windows_program() {
    program=$1
    shift
    wine "$windows/$program.exe" "$@"
}

# ended PID: the process has ended.
ended() {
    ! kill -0 "$1" 2>/dev/null
}
