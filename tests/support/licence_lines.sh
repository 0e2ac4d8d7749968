#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the tree carries the project's SPDX line in its first
# three lines; names the files that do not.
root=$1
cd "$root" || exit 2
if [ -d .git ] || [ -f .git ]; then
    files=$(git ls-files)
else
    files=$(find . -path ./build -prune -o -type f -print | sed 's|^\./||')
fi
missing=0
for file in $files; do
    case $file in
    *.cpp | *.h | *.py | *.sh | *.cmake | CMakeLists.txt | */CMakeLists.txt | .ci/run | packaging/completions/*) ;;
    *) continue ;;
    esac
    if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
        echo "no SPDX line: $file"
        missing=1
    fi
done
exit $missing
