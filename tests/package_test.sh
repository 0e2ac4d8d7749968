#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, as a user meets it: it builds from the source tree,
# passes lintian, its desktop entry, AppStream metadata, man pages and
# completions pass their own checkers, and the installed pixor receives a
# print and saves it in an empty directory, the installed pixor-album
# exports it, and removing the package leaves only the user's files.
#
# As root on CI (CI=true) the package is installed and removed with apt, on
# the machine itself; otherwise it is unpacked into a scratch root with
# dpkg -x, and the removal is not tried.
#
# Usage: package_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

echo "== the package builds"
deb=$("$source/scripts/package.sh" "$work/build" | tail -1)
[ -f "$deb" ] || { echo "no package built" >&2; exit 1; }

echo "== lintian: no errors or warnings"
lintian --fail-on error,warning "$deb" || fail "lintian"

echo "== installing"
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
    mode=apt
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
    root=
else
    mode=scratch
    root=$work/root
    dpkg -x "$deb" "$root"
fi
echo "   ($mode)"
bin=$root/usr/bin
share=$root/usr/share

echo "== the installed files pass their checkers"
desktop-file-validate "$share/applications/org.pixor.Pixor.desktop" || fail "desktop entry"
grep -q '^Categories=Graphics;' "$share/applications/org.pixor.Pixor.desktop" || fail "category"
appstreamcli validate --no-net "$share/metainfo/org.pixor.Pixor.metainfo.xml" >"$work/appstream.txt" ||
    { cat "$work/appstream.txt"; fail "AppStream metainfo"; }
version=$("$bin/pixor" --version)
grep -q "<release version=\"${version#pixor }\"" "$share/metainfo/org.pixor.Pixor.metainfo.xml" ||
    fail "the metainfo lacks this release, ${version#pixor }"
for size in 48x48 256x256; do
    /usr/bin/python3 -c "
import sys
from PIL import Image
image = Image.open(sys.argv[1])
assert image.format == 'PNG' and image.size == (int(sys.argv[2]),) * 2, image.size
" "$share/icons/hicolor/$size/apps/org.pixor.Pixor.png" "${size%x*}" || fail "icon $size"
done
for page in pixor pixor-album; do
    file=$share/man/man1/$page.1.gz
    mandoc -Tlint -W warning "$file" || fail "mandoc -Tlint $page"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$warnings"; fail "man --warnings $page"; }
done
[ -f "$share/doc/pixor/copyright" ] && [ -f "$share/doc/pixor/changelog.gz" ] || fail "doc files"
grep -q 'GPL-3.0-or-later' "$share/doc/pixor/copyright" || fail "licence in copyright"

echo "== bash completion"
completions=$share/bash-completion/completions
bash -n "$completions/pixor" && bash -n "$completions/pixor-album" || fail "bash -n"
album=$work/album
mkdir -p "$album"
# The cases of tests/support/completion.sh, on the installed files.
(
    export PATH=$bin:$PATH
    # shellcheck disable=SC1091
    . /usr/share/bash-completion/bash_completion
    . "$completions/pixor"
    . "$completions/pixor-album"
    . "$source/tests/support/completion.sh"
    check_completions "$work/completion-album"
) || fail "completion"
# Serial and parallel devices on --link, where the machine has them.
devices=$(ls /dev/parport[0-9]* /dev/ttyUSB[0-9]* /dev/ttyACM[0-9]* 2>/dev/null | head -1 || true)
if [ -n "$devices" ]; then
    (
        . /usr/share/bash-completion/bash_completion
        . "$completions/pixor"
        . "$source/tests/support/completion.sh"
        complete_line "pixor --link " | grep -q ":$devices"
    ) || fail "completion of the devices"
fi

echo "== the installed pixor receives a print in an empty directory and saves it"
(
    cd "$album"
    # The first screen's key (no album yet), OK, the print, the space bar
    # that ends the reception, SAVE, QUIT.
    printf 'key tap space\nclick 280 47\nwait prints\nkey tap space\nclick 280 80\nquit\n' \
        >"$work/receive.txt"
    "$bin/pixor" --headless --script "$work/receive.txt" >"$work/pixor.txt" 2>&1 ||
        { cat "$work/pixor.txt"; exit 1; }
    # (set -e does not hold in a subshell tested with ||: each step says so.)
    # The album's hidden lock file is the user's too.
    [ -z "$(ls -A | grep -v -e '^ALBUM.DAT$' -e '^GBPIC000.DAT$' -e '^.ALBUM.DAT.lock$')" ] ||
        { ls -A; exit 1; }
    "$bin/pixor-album" list | grep -q '^   0   5760    144  GBPIC000.DAT   whole$' || exit 1
    "$bin/pixor-album" png 0 --scale 2 || exit 1
    /usr/bin/python3 -c "
from PIL import Image
image = Image.open('GBPIC000.png')
assert image.size == (320, 288), image.size
" || exit 1
    "$bin/pixor-album" png 0 --palette screen --out screen >/dev/null || exit 1
) || fail "the installed programs"

if [ "$mode" = apt ]; then
    echo "== apt remove leaves only the user's files"
    dpkg -L pixor >"$work/installed.txt"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq pixor >/dev/null
    while read -r path; do
        [ -d "$path" ] && continue # shared directories stay
        [ -e "$path" ] && fail "left behind: $path"
    done <"$work/installed.txt"
    dpkg-query -W -f='${Status}' pixor 2>/dev/null | grep -q 'install ok installed' &&
        fail "still installed"
    [ -f "$album/ALBUM.DAT" ] && [ -f "$album/GBPIC000.png" ] || fail "the user's files went"
fi

[ $failures -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "== package test passed ($mode)"
