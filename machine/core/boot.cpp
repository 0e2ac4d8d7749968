// Boot and shutdown: the PC's chips reset, the cable's attachments wired,
// the window opened, time started.
#include "machine/core/boot.h"

#include <atomic>
#include <cstdlib>

#include "machine/core/clock.h"
#include "machine/core/signals.h"
#include "machine/host/window.h"
#include "machine/instruments/port_log.h"
#include "machine/instruments/script.h"
#include "machine/instruments/virtual_user.h"
#include "machine/pc/bios.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/pc/parallel_port_chip.h"
#include "machine/pc/pic.h"
#include "machine/pc/pit.h"
#include "machine/pc/processor.h"
#include "machine/pc/vga.h"
#include "machine/peers/printer.h"

namespace {

MachineConfig config;
bool booted = false;
bool display_opened = false;
std::atomic<bool> failed{false};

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

const MachineConfig &machine_config() {
    return config;
}

bool machine_boot(MachineConfig new_config, std::string *error) {
    // A program may end with exit() (a missing background image does):
    // the machine's threads stop before anything static is torn down.
    static bool shutdown_registered = false;
    if (!shutdown_registered) std::atexit(machine_shutdown);
    shutdown_registered = true;
    config = std::move(new_config);
    failed = false;
    signals_install();
    // The virtual user stands in only for a user who is not there.
    if (!config.keys.empty() || config.scripted || config.window)
        config.press_space_when_quiet = false;
    if (config.window) config.realtime = true;
    clock_reset_close();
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
    script_start(config.scripted ? &config.steps : nullptr, 0);
    if (config.window) {
        std::string reason;
        DisplayOptions options;
        options.square_pixels = config.square_pixels;
        options.fullscreen = config.fullscreen;
        if (!display_open(options, &reason)) {
            if (error != nullptr) *error = "cannot open a window: " + reason;
            config.peer.reset();
            parallel_port_reset();
            return false;
        }
        display_opened = true;
    }
    booted = true;
    clock_start(config.realtime, config.peer.get(), config.scripted);
    return true;
}

void machine_shutdown() {
    if (!booted) return;
    clock_stop();
    if (display_opened) display_close();
    display_opened = false;
    if (config.peer) config.peer->settle([] { return signal_caught() != 0; });
    if (config.peer) config.peer->stop();
    port_log_close();
    signals_remove();
    booted = false;
}

int machine_finish(int program_status) {
    machine_shutdown();
    if (signal_caught() != 0) signal_die(signal_caught());
    return program_status == 0 && failed.load() ? 1 : program_status;
}

void machine_note_failure() {
    failed = true;
}

LinkPeer *machine_peer() {
    return booted ? config.peer.get() : nullptr;
}
