// SPDX-License-Identifier: GPL-3.0-or-later
// What each OS's fatal_signals file shares.
#pragma once

// Every restorer added, now.
void run_restorers();
// Once, at the first restorer: the OS's handlers of a crash, which call
// run_restorers first, each over what there was, which runs after them.
void install_fatal_handlers();
