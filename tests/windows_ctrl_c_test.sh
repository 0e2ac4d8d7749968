#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl+C reaches a Windows program under Wine as the console's event (Wine
# turns SIGINT into it): the machine, and a command of pixor-album, take it
# as SIGINT and end as Windows ends a program on Ctrl+C
# (STATUS_CONTROL_C_EXIT, 0xC000013A, whose low byte the shell sees).
# Argument: the probe (tests/support/ending_signals_probe.cpp).
set -eu
work=$(mktemp -d "${TMPDIR:-/tmp}/ctrl-c.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
# The machine's, then a command's.
for kind in machine command; do
    wine "$1" $kind </dev/null >"$work/out.txt" 2>&1 &
    probe=$!
    for i in $(seq 200); do
        grep -q ready "$work/out.txt" && break
        sleep 0.1
    done
    kill -INT $probe
    ended=0
    wait $probe || ended=$?
    expected="ready
caught 2"
    if [ "$(tr -d '\r' <"$work/out.txt")" != "$expected" ] || [ $ended -ne 58 ]; then
        echo "FAIL: $kind: status $ended (expected 58), said: $(cat "$work/out.txt")" >&2
        status=1
    fi
done
exit $status
