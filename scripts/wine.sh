# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/test.sh: Wine for the Windows build's tests, in a
# prefix of its own under the given directory. wine_start makes the prefix
# (once, about 4 s and 700 MB) and starts a persistent wineserver after a
# warm-up, without which ctest has been seen to hang at its first test;
# wine_stop ends that server and everything it runs.
wine_start() {
    local dir=$1
    export WINEPREFIX=$dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    # Wine makes its server's socket folder in TMPDIR.
    export TMPDIR=$dir/tmp
    mkdir -p "$TMPDIR"
    # The server prints thousands of lines when a COM port's far end goes:
    # its output goes to a log.
    wine_log=$dir/wineserver.log
    wine cmd /c exit </dev/null >>"$wine_log" 2>&1
    wineserver -w
    wineserver -p >>"$wine_log" 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

wine_stop() {
    wineserver -k >>"$wine_log" 2>&1 || true
}
