#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completions of the source tree over the build tree's programs:
# the cases of tests/support/completion.sh.
#
# Usage: completion_test.sh SOURCE_DIR BIN_DIR WORK_DIR
set -uo pipefail
source=$1
bin=$(cd "$2" && pwd)
work=$3
rm -rf "$work"
mkdir -p "$work"
export PATH=$bin:$PATH
bash -n "$source/packaging/completions/pixor" && bash -n "$source/packaging/completions/pixor-album" ||
    exit 1
. /usr/share/bash-completion/bash_completion
. "$source/packaging/completions/pixor"
. "$source/packaging/completions/pixor-album"
. "$source/tests/support/completion.sh"
check_completions "$work/album" || exit 1
echo "completions as expected"
