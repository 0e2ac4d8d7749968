# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/test.sh: Wine for the Windows build's tests, in a
# prefix of its own under the given directory. wine_start makes the prefix
# (once, about 4 s and 700 MB) and starts a persistent wineserver after a
# warm-up, without which ctest has been seen to hang at its first test;
# wine_stop ends that server and everything it runs. Bash.
wine_start() {
    local dir=$1
    export WINEPREFIX=$dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    # Wine makes its server's socket folder in TMPDIR.
    export TMPDIR=$dir/tmp
    mkdir -p "$TMPDIR"
    # The server prints thousands of lines when a COM port's far end goes:
    # its output goes to a log.
    wine_log=$dir/wineserver.log
    # Wine's desktop process keeps the display it was started with, and a
    # program's window works only on that display: without one here, an
    # Xvfb of its own, which the window tests use too.
    wine_xvfb=
    if [ -z "${DISPLAY:-}" ]; then
        rm -f "$dir/display"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >>"$wine_log" 2>&1 &
        wine_xvfb=$!
        local tries=0
        while [ ! -s "$dir/display" ] && [ $tries -lt 200 ]; do
            sleep 0.05
            tries=$((tries + 1))
        done
        [ -s "$dir/display" ] || { echo "Xvfb did not start for Wine" >&2; return 1; }
        export DISPLAY=:$(cat "$dir/display")
    fi
    wine cmd /c exit </dev/null >>"$wine_log" 2>&1
    wineserver -w
    wineserver -p >>"$wine_log" 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

wine_stop() {
    wineserver -k >>"$wine_log" 2>&1 || true
    if [ -n "$wine_xvfb" ]; then kill "$wine_xvfb" 2>/dev/null || true; fi
}
