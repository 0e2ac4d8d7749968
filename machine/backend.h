// The machine's own interface: how it is set up, what is on the other end
// of the cable, and how time passes. The program never includes this
// header; the entry point, the tests and the benchmarks do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/instruments/script.h"

constexpr uint64_t NEVER = UINT64_MAX;
constexpr uint64_t NS_PER_SECOND = 1000000000;

// The cable, as the peer at its other end sees it.
bool wire_printer_level();         // pin 2, data register bit 0
void wire_clock_pulse(bool level); // a clock edge on pin 10, serial out on pin 12
bool wire_listening();             // control bit 4: the port raises IRQ 7

// Whatever is plugged into the parallel port.
class LinkPeer {
  public:
    virtual ~LinkPeer() = default;
    // Machine time of the peer's next action, or NEVER (for now).
    virtual uint64_t next_action_time(uint64_t now) = 0;
    virtual void act(uint64_t now) = 0;
    // True once the peer will never act again.
    virtual bool finished() const = 0;
    // Every data register write, on the thread of the writer.
    virtual void data_written(uint8_t /*value*/) {}
    // The machine is shutting down.
    virtual void stop() {}
};

// A scripted key: a scan code at a machine time.
struct KeyEvent {
    uint64_t time;
    uint8_t scan_code;
};

struct MachineConfig {
    // Real time: peers run on a device thread at their own rate. Virtual
    // time: the machine advances only while the program waits, so a run is
    // single-threaded and gives the same result every time.
    bool realtime = false;
    std::unique_ptr<LinkPeer> peer;
    std::vector<KeyEvent> keys;
    // The virtual user ends a reception: half a second after the link goes
    // quiet (the port listens and the peer has finished) it taps the space
    // bar. It cannot use the mouse: the first time the program reads it, it
    // closes the window (machine/power.h). Off when keys or steps are
    // scripted, and with a window.
    bool press_space_when_quiet = true;
    uint64_t quiet_press_delay_ns = 500'000'000;
    // Console keys come from the terminal when standard input is one.
    bool terminal_keys = false;
    // The printer's sheets as PNG files (machine/peers/printer.h) and the port
    // log (machine/instruments/port_log.h); "" for none.
    std::string printer_output;
    std::string port_log;
    // The monitor: a window on the host's display, in real time
    // (machine/display.h). Without it the screen is only captured.
    bool window = false;
    bool square_pixels = false;
    bool fullscreen = false;
    // The headless user (machine/instruments/script.h): does what the steps say and
    // closes the window after the last one.
    bool scripted = false;
    std::vector<ScriptStep> steps;
};

// Returns false, with the reason in *error, when the window cannot open.
bool machine_boot(MachineConfig config, std::string *error = nullptr);
void machine_shutdown();
uint64_t machine_time();
bool machine_realtime();
LinkPeer *machine_peer();
// How often real time stood still while the host held up the program.
uint64_t machine_freezes();

// Parses the machine's options and boots it; returns 0, or the exit status
// after one line on stderr saying what is wrong.
int machine_start(int argc, char **argv);

// The console's key read (machine/console.h).
int machine_wait_console_key();

// The user closes the window (machine/power.h): the space bar is held
// down from then on, so that a reception ends, and console key reads
// return.
void machine_request_close();
// Every mouse driver call: a little machine time passes in virtual time.
void machine_mouse_call(bool reads_position);
// The program's thread sleeps on purpose (in the mouse driver or a key
// wait): not a stall of the host, so machine time goes on.
void machine_program_sleeping(bool sleeping);

// Internal to the machine's backend files.
// The program waits for something to happen (for an interrupt, a key,
// the mouse): it has done all it had to do.
void machine_program_idle();
void raise_irq(int irq);
// An unmasked request not yet taken, or a handler running on some thread.
bool interrupts_waiting();
void keyboard_event(uint8_t scan_code);
uint8_t keyboard_latch();
void bios_install_vectors();
void bios_reset();
void timer_tick_handler_reset();
void parallel_port_reset();
uint8_t parallel_port_read(uint16_t port);
void parallel_port_write(uint16_t port, uint8_t value);
void pic_reset();
uint8_t pic_read(uint16_t port);
void pic_write(uint16_t port, uint8_t value);
