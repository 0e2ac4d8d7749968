#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test: a plain build, the Windows build under Wine,
# an ASan+UBSan build, a ThreadSanitizer build, and the fuzzers for a
# bounded time. The plain build's tests build the Debian package and check
# it with lintian, desktop-file-validate, appstreamcli, mandoc and man, and
# bash-completion; the Windows build's compare its files with the plain
# build's and install and uninstall its installer.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev libgtest-dev libgmock-dev \
    libbenchmark-dev python3-pil imagemagick xvfb xauth xdotool procps \
    dpkg-dev file lintian desktop-file-utils appstream mandoc man-db bash-completion

jobs=$(nproc)
fuzz_seconds=${PIXOR_FUZZ_SECONDS:-20}

configure_and_test() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    ninja -C "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== plain build"
configure_and_test build/test
echo "== Windows build, under Wine"
PIXOR_JOBS=$jobs ./scripts/windows.sh -DPIXOR_LINUX_BUILD="$PWD/build/test"
# In a subshell: Wine's environment stays out of the builds after it.
(
    . scripts/wine.sh
    wine_start "$PWD/build/windows/wine"
    trap wine_stop EXIT
    cd build/windows/pixor && ctest --output-on-failure -j "$jobs"
)
echo "== address and undefined behaviour sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    configure_and_test build/asan -DPIXOR_SANITIZE=address -DPIXOR_BENCH=OFF \
    -DCMAKE_CXX_COMPILER=clang++
echo "== thread sanitizer"
TSAN_OPTIONS=halt_on_error=1 \
    configure_and_test build/tsan -DPIXOR_SANITIZE=thread -DPIXOR_BENCH=OFF \
    -DCMAKE_CXX_COMPILER=clang++

echo "== fuzzers, ${fuzz_seconds} s each"
cmake -S . -B build/fuzz -G Ninja -DPIXOR_FUZZ=ON -DPIXOR_SANITIZE=address -DBUILD_TESTING=ON \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C build/fuzz -j "$jobs" $(cd build/fuzz && ninja -t targets all | grep -o '^fuzz_[a-z_]*' | sort -u)
shopt -s nullglob
for fuzzer in build/fuzz/tests/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus=build/fuzz/corpus/$name
    mkdir -p "$corpus"
    seeds=tests/fuzz/seeds/${name#fuzz_}
    [ -d "$seeds" ] || seeds=
    echo "-- $name"
    (cd build/fuzz && "../../$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 \
        "corpus/$name" ${seeds:+"../../$seeds"} 2>&1 | tail -3)
done
echo "== all tests passed"
