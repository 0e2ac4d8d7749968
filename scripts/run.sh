#!/usr/bin/env bash
# Builds PIXOR and runs it in the current directory, where it keeps its
# album, writes its exports and finds its background image (copied there
# when missing). Options go to pixor (see pixor --help).
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DPIXOR_BENCH=OFF >/dev/null
ninja -C build/run pixor pixor-album >/dev/null
root=$(pwd)
cd "$here"
# The background image is one of the program's files: it is read from the
# current directory, like everything else PIXOR uses.
if [ ! -e PIXOR.pcx ]; then
    cp "$root/data/PIXOR.pcx" PIXOR.pcx
    echo "Copied the background image PIXOR.pcx into $here"
fi
exec "$root/build/run/pixor" "$@"
