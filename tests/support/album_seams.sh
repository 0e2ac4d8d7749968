#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# pixor-album stands apart from the machine: common/ includes only itself,
# album/ nothing of machine/, and the command loads no window, display or
# sound library.
# Usage: album_seams.sh SOURCE_DIR PIXOR_ALBUM_BINARY
source_dir=$1
binary=$2
status=0

crossing=$(grep -Hn '^#include "' "$source_dir"/common/*.h "$source_dir"/common/*.cpp |
           grep -v '#include "common/')
if [ -n "$crossing" ]; then
    echo "common/ includes more than common/:"; echo "$crossing"; status=1
fi
crossing=$(grep -Hn '^#include "machine/' "$source_dir"/album/*.h "$source_dir"/album/*.cpp)
if [ -n "$crossing" ]; then
    echo "album/ includes the machine:"; echo "$crossing"; status=1
fi

libraries=$(ldd "$binary") || { echo "ldd $binary failed"; exit 1; }
# A list without the C library is not a list of what it loads.
echo "$libraries" | grep -q 'libc\.so' || { echo "ldd shows no libc:"; echo "$libraries"; exit 1; }
unwanted=$(echo "$libraries" |
           grep -Ei 'SDL|X11|Xext|xcb|wayland|asound|pulse|pipewire|jack|sndio|libGL|EGL|drm')
if [ -n "$unwanted" ]; then
    echo "pixor-album loads window or sound libraries:"; echo "$unwanted"; status=1
fi
exit $status
