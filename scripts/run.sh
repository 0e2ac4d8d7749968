#!/usr/bin/env bash
# Builds PIXOR and runs it in the current directory, where it keeps its
# album and writes its exports. Options go to pixor (see pixor --help).
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DPIXOR_BENCH=OFF >/dev/null
ninja -C build/run pixor >/dev/null
root=$(pwd)
cd "$here"
exec "$root/build/run/pixor" "$@"
