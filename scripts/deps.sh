# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the run and test scripts: installs the Debian packages given
# when any is missing (as root), or says which line to run.
ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
            { echo "apt-get install failed" >&2; exit 1; }
    else
        echo "Missing packages. Run:" >&2
        echo "  sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
}

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libpng-dev libgif-dev libsdl2-dev libx11-dev)
# What scripts/windows.sh cross-builds and tests with.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 nsis googletest dpkg-dev)
