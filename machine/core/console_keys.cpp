// SPDX-License-Identifier: GPL-3.0-or-later
// The console's key wait: from the window's keyboard, the terminal, or
// the BIOS buffer that scripted keys fill.
#include <chrono>
#include <thread>

#include "machine/core/boot.h"
#include "machine/host/terminal.h"
#include "machine/instruments/script.h"
#include "machine/instruments/virtual_user.h"
#include "machine/interrupts.h"
#include "machine/keyboard.h"
#include "machine/pc/program_waits.h"
#include "machine/power.h"

namespace {

// The window's keys, or the terminal's when standard input is one; the
// thread sleeps between looks.
int wait_window_key() {
    bool terminal = terminal_raw_begin();
    const bool raw_mode = terminal;
    program_sleeping(true);
    int key = -1;
    for (;;) {
        if (bios_key_ready()) {
            key = bios_read_key() & 0xFF;
            break;
        }
        if (close_requested()) break;
        int byte = terminal ? terminal_read_key(5) : TERMINAL_NOTHING;
        if (byte >= 0) {
            key = byte;
            break;
        }
        if (byte == TERMINAL_GONE) {
            terminal = false;
        } else if (!terminal) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    program_sleeping(false);
    if (raw_mode) terminal_raw_end();
    return key;
}

} // namespace

int console_key_wait() {
    const MachineConfig &config = boot_config();
    if (config.window) return wait_window_key();
    // Keys come through the BIOS buffer, as long as a scripted key may come.
    while (!bios_key_ready()) {
        bool key_may_come =
            !virtual_user_keys_exhausted() || (config.scripted && !script_finished());
        if (close_requested() || !key_may_come) return -1;
        wait_for_interrupt();
    }
    return bios_read_key() & 0xFF;
}
