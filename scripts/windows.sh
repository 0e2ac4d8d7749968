#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds PIXOR for 64-bit Windows in build/windows: first the libraries
# Debian ships for mingw only as source (libpng, giflib and SDL2 through
# apt-get source at Debian's versions, GoogleTest from the googletest
# package), static, into build/windows/prefix, each once; then pixor.exe,
# pixor-album.exe and the tests, statically linked; then the installer,
# whose path is the last line printed. Options are passed to the project's
# cmake (scripts/test.sh names the Linux build the tests compare with).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

root=$PWD/build/windows
prefix=$root/prefix
toolchain=$PWD/packaging/windows/toolchain.cmake
jobs=${PIXOR_JOBS:-$(nproc)}

# apt-get with a configuration of its own: the machine's Debian archives as
# deb-src lines, its lists and downloads under build/windows/apt. The
# machine's own sources and lists stay as they are.
apt_dir=$root/apt
private_apt() {
    apt-get -o Dir::Etc::SourceList="$apt_dir/sources.list" \
        -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
        -o APT::Sandbox::User=root "$@"
}
apt_updated=
update_private_apt() {
    [ -n "$apt_updated" ] && return 0
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    # Each archive the machine takes Debian's packages from, as apt-cache
    # policy lists them: "500 URI SUITE/COMPONENT ARCH Packages", then
    # "release ...,o=Debian,...".
    apt-cache policy | awk '
        /Packages$/ && $2 ~ /:\/\// { split($3, part, "/"); line = "deb-src " $2 " " part[1] " " part[2]; next }
        line != "" && /o=Debian,/ { print line }
        { line = "" }' | sort -u >"$apt_dir/sources.list"
    [ -s "$apt_dir/sources.list" ] || { echo "no Debian archive in apt's sources" >&2; exit 1; }
    private_apt update -qq
    apt_updated=1
}

# Builds one library for Windows and installs it into the prefix, unless a
# run before did: build/windows/prefix/built/NAME holds the version built.
cross_build() {
    local name=$1 source=$2
    shift 2
    local build=$root/libs/$name
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DPIXOR_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$build.log"
    ninja -C "$build" -j "$jobs" install >>"$build.log" ||
        { tail -20 "$build.log" >&2; exit 1; }
}
debian_library() {
    local package=$1
    shift
    [ -f "$prefix/built/$package" ] && return 0
    update_private_apt
    rm -rf "$root/src/$package" && mkdir -p "$root/src/$package" "$root/libs" "$prefix/built"
    (cd "$root/src/$package" && private_apt source -qq "$package" >/dev/null 2>&1) ||
        { echo "apt-get source $package failed" >&2; exit 1; }
    local source version
    source=$(find "$root/src/$package" -mindepth 1 -maxdepth 1 -type d)
    version=$(cd "$source" && dpkg-parsechangelog -S Version)
    echo "Building $package $version for Windows"
    local start=$SECONDS
    if [ "$package" = giflib ]; then
        cross_build "$package" packaging/windows/giflib -DGIFLIB_SOURCE="$source"
    else
        cross_build "$package" "$source" "$@"
    fi
    echo "$version" >"$prefix/built/$package"
    echo "  $package: $((SECONDS - start)) s"
}

debian_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
debian_library giflib
debian_library libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
if [ ! -f "$prefix/built/googletest" ]; then
    version=$(dpkg-query -W -f='${Version}' googletest)
    echo "Building GoogleTest $version from /usr/src/googletest for Windows"
    start=$SECONDS
    mkdir -p "$root/libs" "$prefix/built"
    cross_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    echo "$version" >"$prefix/built/googletest"
    echo "  googletest: $((SECONDS - start)) s"
fi

echo "Building PIXOR for Windows"
cmake -S . -B "$root/pixor" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DPIXOR_WINDOWS_PREFIX="$prefix" "$@" >/dev/null
ninja -C "$root/pixor" -j "$jobs"
ls "$root"/pixor/pixor-*-setup.exe
