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
help=
for option in "$@"; do
    case $option in
    -C | -C* | --directory | --directory=* | --user-album) where= ;;
    -h | --help) help=yes ;;
    --) break ;;
    esac
done
if [ -n "$help" ]; then
    cat <<'USAGE'
Usage: scripts/run.sh [-C DIR | --user-album] [OPTION]...
  Builds PIXOR from this checkout (in build/run, pixor-album beside it) and
  starts it. Without -C DIR it runs in the user's album directory
  ($XDG_DATA_HOME/pixor, ~/.local/share/pixor, made when missing), outside
  the checkout, as --user-album does: the album ("ALBUM.DAT", the
  "GBPICnnn.DAT" pictures) and the exports are kept there. -C DIR (or
  --directory DIR) runs it in DIR instead, DIR taken from the current
  directory; paths in the other options are taken from the directory PIXOR
  runs in. The background image comes from the checkout's data/. The
  options are pixor's, handed on as they are:

USAGE
elif [ -n "$where" ]; then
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
