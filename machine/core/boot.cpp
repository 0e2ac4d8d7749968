// SPDX-License-Identifier: GPL-3.0-or-later
// Boot and shutdown: the PC's chips reset, each part handed what it needs
// (options, the peer, the waits, the sinks), the cable's attachments
// wired, the window opened, time started.
#include "machine/core/boot.h"

#include <cstdlib>

#include "common/file_replacement.h"
#include "machine/core/scheduler.h"
#include "machine/host/ending_signals.h"
#include "machine/host/messages.h"
#include "machine/host/window.h"
#include "machine/instruments/port_log.h"
#include "machine/instruments/script.h"
#include "machine/instruments/virtual_user.h"
#include "machine/pc/bios.h"
#include "machine/pc/dos.h"
#include "machine/pc/hands.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/pc/parallel_port_chip.h"
#include "machine/pc/pic.h"
#include "machine/pc/pit.h"
#include "machine/pc/power_switch.h"
#include "machine/pc/processor.h"
#include "machine/pc/scanout.h"
#include "machine/pc/vga.h"
#include "machine/peers/capture_peer.h"
#include "machine/peers/exec_peer.h"
#include "machine/peers/printer.h"
#include "machine/power.h"

namespace {

MachineConfig config;
bool booted = false;
bool window_opened = false;
// Failed writes are counted by DOS for the whole process; this run's are
// those since its boot.
uint64_t failures_at_boot = 0;

// An ending signal closes the window, seen by whoever asks first.
bool signal_closes() {
    return signal_caught() != 0;
}

// The program's DOS exit ends the run as a return from main does.
[[noreturn]] void exit_through_finish(int status) {
    std::exit(machine_finish(status));
}

// The window's keys, as the PC's keyboard sends them.
void window_key(uint16_t usage, bool down) {
    uint8_t code = scan_code_of_usb_usage(usage);
    if (code != 0) keyboard_event(down ? code : uint8_t(code | SCAN_RELEASE));
}

// The window taken away ends the run as its close does, with one line,
// counted as the run's failure.
void window_lost(const char *why) {
    failure_line("%s: PIXOR ends", why);
    machine_request_close();
}

const WindowSinks WINDOW_SINKS = {
    scanout_frame_if_changed,
    window_key,
    mouse_host_move,
    mouse_host_buttons,
    mouse_host_buttons_held,
    machine_request_close,
    window_lost,
};

// What is on the parallel port's pins, in the order they see data writes:
// the port log, the printer (unless a real port stands behind the
// registers, with the real printer on its pins), the peer.
void wire_the_cable() {
    parallel_port_reset();
    parallel_port_attach(port_log_attachment());
    PortRegisters *registers = config.peer ? config.peer->registers() : nullptr;
    if (registers != nullptr)
        parallel_port_use_registers(registers);
    else
        parallel_port_attach(printer_attachment());
    if (config.peer) parallel_port_attach(config.peer.get());
}

} // namespace

const MachineConfig &boot_config() {
    return config;
}

bool machine_boot(MachineConfig new_config, std::string *error) {
    // A program may end with exit() (a missing background image does):
    // the machine's threads stop before anything static is torn down.
    static bool shutdown_registered = false;
    if (!shutdown_registered) std::atexit(machine_shutdown);
    shutdown_registered = true;
    config = std::move(new_config);
    failures_at_boot = failure_lines();
    signals_install();
    // The virtual user stands in only for a user who is not there.
    if (!config.keys.empty() || config.scripted || config.window)
        config.press_space_when_quiet = false;
    if (config.window) config.realtime = true;
    power_on(signal_closes);
    // A FIFO or device that takes nothing holds a closing run only a moment.
    file_replace_closing_from(close_requested);
    dos_boot(config.environment, exit_through_finish);
    exec_peer_silence_limit(config.peer_silence_limit_ms);
    capture_peer_silence_limit(config.peer_silence_limit_ms);
    virtual_user_start(&config.keys, config.press_space_when_quiet, config.quiet_press_delay_ns,
                       config.peer.get());
    pic_reset();
    pit_reset();
    processor_reset_vectors();
    bios_reset();
    printer_reset(config.printer_output);
    port_log_open(config.port_log);
    wire_the_cable();
    video_reset();
    mouse_driver_reset();
    bios_install_vectors();
    script_start(config.scripted ? &config.steps : nullptr, 0, config.peer.get());
    if (config.window) {
        std::string reason;
        WindowOptions options;
        options.square_pixels = config.square_pixels;
        options.fullscreen = config.fullscreen;
        options.text_width = TEXT_COLUMNS * TEXT_CELL_WIDTH;
        options.text_height = TEXT_ROWS * TEXT_CELL_HEIGHT;
        if (!window_open(options, WINDOW_SINKS, &reason)) {
            if (error != nullptr) *error = "cannot open a window: " + reason;
            config.peer.reset();
            parallel_port_reset();
            return false;
        }
        window_opened = true;
    }
    booted = true;
    scheduler_start(config.realtime, config.peer.get(), config.scripted, console_key_wait);
    return true;
}

void machine_shutdown() {
    if (!booted) return;
    scheduler_stop();
    if (window_opened) window_close();
    window_opened = false;
    if (config.peer) config.peer->settle([] { return signal_caught() != 0; });
    if (config.peer) config.peer->stop();
    // The run is over: a reader of the port log that takes nothing is
    // waited for only a moment (common/file_replacement.h).
    machine_request_close();
    port_log_close();
    signals_remove();
    booted = false;
}

int machine_finish(int program_status) {
    machine_shutdown();
    if (signal_caught() != 0) signal_die(signal_caught());
    bool failed = failure_lines() > failures_at_boot || script_failures() > 0;
    return program_status == 0 && failed ? 1 : program_status;
}

LinkPeer *machine_peer() {
    return booted ? config.peer.get() : nullptr;
}
