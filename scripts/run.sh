#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds PIXOR and runs it. With no -C DIR it runs in the user's album
# directory ($XDG_DATA_HOME/pixor, ~/.local/share/pixor, made when missing),
# outside the checkout, where PIXOR keeps its album and writes its
# exports; the background image comes from data/. Options go to pixor
# (see pixor --help); paths in them are taken from the directory PIXOR runs
# in, as after -C DIR.
set -euo pipefail
here=$(pwd)
where=--user-album
for option in "$@"; do
    case $option in
    -C | -C* | --directory | --directory=* | --user-album) where= ;;
    --) break ;;
    esac
done
if [ -n "$where" ]; then
    # The directory pixor --user-album chooses.
    case ${XDG_DATA_HOME:-} in
    /*) album=$XDG_DATA_HOME/pixor ;;
    *) album=$HOME/.local/share/pixor ;;
    esac
    echo "PIXOR keeps its album in $album (-C DIR for another directory)"
fi
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DPIXOR_BENCH=OFF >/dev/null
ninja -C build/run pixor pixor-album >/dev/null
root=$(pwd)
cd "$here"
exec "$root/build/run/pixor" $where "$@"
