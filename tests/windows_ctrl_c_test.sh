#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl+C reaches a Windows program under Wine as the console's event (Wine
# turns SIGINT into it): the machine takes it as SIGINT and ends as Windows
# ends a program on Ctrl+C (STATUS_CONTROL_C_EXIT, 0xC000013A, whose low
# byte the shell sees).
# Argument: the probe (tests/support/ending_signals_probe.cpp).
set -eu
work=$(mktemp -d "${TMPDIR:-/tmp}/ctrl-c.XXXXXX")
trap 'rm -rf "$work"' EXIT
wine "$1" </dev/null >"$work/out.txt" 2>&1 &
probe=$!
for i in $(seq 200); do
    grep -q ready "$work/out.txt" && break
    sleep 0.1
done
kill -INT $probe
status=0
wait $probe || status=$?
expected="ready
caught 2"
if [ "$(tr -d '\r' <"$work/out.txt")" != "$expected" ] || [ $status -ne 58 ]; then
    echo "FAIL: status $status (expected 58), said: $(cat "$work/out.txt")" >&2
    exit 1
fi
