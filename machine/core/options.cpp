// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's options: which devices and peers the PC has. The program
// itself takes no command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>

#include "common/command_line.h"
#include "common/data_directories.h"
#include "common/file_reading.h"
#include "common/file_system.h"
#include "machine/core/machine.h"
#include "machine/host/decimal.h"
#include "machine/host/host_console.h"
#include "machine/host/messages.h"
#include "machine/host/window.h"
#include "machine/peers/peer_drivers.h"

namespace {

// The help text comes in three pieces, and this one ends in the middle of a sentence, so 'h' must
// print head, USER_ALBUM_HELP and tail in that order. It is plain text, tied by nothing to the
// option table or to the defaults in MachineConfig: a changed default, such as the 10000 ms of
// --peer-timeout, has to be changed here too.
const char USAGE_HEAD[] =
    "Usage: pixor [-C DIR | --user-album] [--headless] [--realtime] [--square-pixels]\n"
    "             [--fullscreen] [--link PEER] [--answers fixed|printer]\n"
    "             [--script FILE] [--printer-output FILE] [--port-log FILE]\n"
    "             [--peer-timeout MS]\n"
    "       pixor -h|--help | --version\n"
    "  Receives pictures from a Game Boy as a Game Boy Printer, keeps them in an\n"
    "  album, exports and prints them. PIXOR works in the current directory (its\n"
    "  album, exports, and the background PIXOR.pcx, which is otherwise taken from\n"
    "  the installed data directory); -C DIR (--directory DIR) works in DIR,\n";
// Then USER_ALBUM_HELP, the user's album directory as this OS has it.
const char USAGE_TAIL[] =
    "  Without --headless PIXOR runs in real time in a window (Alt+Enter: full\n"
    "  screen; closing the window ends the run as QUIT does); with no display\n"
    "  it runs headless. --headless runs in virtual time with no window, or in\n"
    "  real time with --realtime. --square-pixels shows 320 x 200 unstretched,\n"
    "  --fullscreen starts in full screen.\n"
    "  Options take their value as the next word or after '=' (--link=none), and\n"
    "  may be shortened while they stay unambiguous; -- ends the options.\n"
    "  PEER: gameboy[:OPTION=VALUE,...]  a simulated Game Boy (the default)\n"
    "          picture=FILE  tiles to print (default: a built-in test picture)\n"
    "          prints=N clock=HZ gap=US drop=PULSE extra=PULSE\n"
    "          compress=1    run-length coded bands, as some games send them\n"
    "          wait=done     after the print, poll the status until done (at most\n"
    "                        polls=N times, default 1000), as some games do\n"
    "          checksum=N    the N-th data packet's checksum wrong once, resent on\n"
    "                        an answer with bit 0\n"
    "        exec:COMMAND  an external program speaking the link protocol\n"
    "        parport[:DEVICE][,irq]  a real cable on a parallel port (default\n"
    "                      /dev/parport0), in real time; irq: wake on the port's IRQ\n"
    "        bgb[:HOST:PORT]  an emulator's TCP link (Link > Listen there; default\n"
    "                      127.0.0.1:8765), in real time\n"
    "        bgb:listen[:PORT]  wait on 127.0.0.1:PORT (default 8765) for an emulator\n"
    "                      or another PIXOR to connect (Link > Connect there)\n"
    "        capture:PATH[,clock=HZ,gap=US,baud=N]  a Game Boy replayed from a capture:\n"
    "                      a file of hex packets or \"Data.out\", or a printer-emulator\n"
    "                      board's serial device read live (in real time; baud\n"
    "                      default 115200)\n"
    "        printer-board:DEVICE[,baud=N]  a real Game Boy Printer through a USB\n"
    "                      printer interface board on serial DEVICE (default 250000\n"
    "                      baud): PRINT prints on it, in real time\n"
    "        none          nothing on the cable\n"
    "  FILE: the user's steps, one a line ('#' starts a comment; - reads them from\n"
    "        standard input):\n"
    "        move X Y               pointer to screen pixel X 0-319, Y 0-199\n"
    "        press [left|right]     hold a mouse button (left by default)\n"
    "        release [left|right]   let it go\n"
    "        click X Y [left|right] move, press, release\n"
    "        key press|release|tap NAME   space, enter, esc, a-z, 0-9, f1-f10,\n"
    "                               up, down, left, right, ... or a scan code 0x1e\n"
    "        wait prints            until the Game Boy has finished its prints\n"
    "        wait MS                the next step MS milliseconds later\n"
    "        screenshot FILE        the screen with the pointer, as PNG\n"
    "        quit                   close the window\n"
    "        Steps come 10 ms of machine time apart; a mouse driver call takes\n"
    "        0.25 ms in virtual time. A script that ends closes the window.\n"
    "  --answers fixed|printer  how PIXOR answers the Game Boy: fixed (the default)\n"
    "                         0x81 0x00 to initialise, status and print, nothing to\n"
    "                         data; printer: every packet as a Game Boy Printer does\n"
    "                         (status bits, busy then done after a print, checksums)\n"
    "  --printer-output FILE  each sheet of the printer on the cable as a PNG:\n"
    "                         FILE-1.png, FILE-2.png, ... for FILE.png\n"
    "  --port-log FILE        every data register write, 'VALUE COUNT' per run\n"
    "                         (- for standard output)\n"
    "  --peer-timeout MS      in virtual time, how long a silent exec peer is\n"
    "                         waited for before it counts as finished (10000)\n"
    "  Exit status: 0; 1 when a file could not be written, a script step failed,\n"
    "  or what an option names cannot be had (a directory, a file, a device, a\n"
    "  program, a connection); 2 for a bad option or value.\n";

// Returns the status so that a caller can say it and leave in one statement. The message goes
// through "%s" because it may quote the user's own words: a '%' in a --link value must not be
// taken as a format.
int fail(const std::string &message) {
    message_line("%s", message.c_str());
    return 2;
}

// A script is a few hundred lines; one far longer is not a script.
constexpr size_t SCRIPT_LIMIT = 1 << 20;

// Returns 0, or the exit status after the line saying what is wrong: 1 when
// the file cannot be read, 2 when it is not a script.
int read_script(const std::string &path, std::vector<ScriptStep> *steps) {
    std::string text, reason;
    // SCRIPT_LIMIT is 1 << 20, or 1048576 bytes. A failed read has its own line and status 1; only
    // text that was read goes on to the parser.
    if (!read_user_file(path, SCRIPT_LIMIT, &text, &reason)) {
        message_line("cannot read script '%s': %s", path.c_str(), reason.c_str());
        return 1;
    }
    // A refusal by the parser is a bad value, so it takes fail's status 2. The reason string is
    // reused, since a successful read has no more need of it.
    return parse_script(text, path, steps, &reason) ? 0 : fail(reason);
}

} // namespace

// Works in stages: the loop collects the options, then come the checks between options, the
// working directory, the link's driver, the script, the choice of clock, the peer, and last the
// boot. Each failure says its line and returns before machine_boot; a peer already opened is then
// freed with the local config, which owns it.
int machine_start(int argc, char **argv, const std::vector<std::string> &data_files) {
    host_console_attach();
    MachineConfig config;
    // The link stays text until all options are read, because opening the peer needs the final
    // clock, and --realtime or --headless may follow --link. An option given twice keeps its last
    // value.
    std::string link = "gameboy";
    std::string script;
    std::string answers = "fixed";
    std::string directory;
    bool user_album = false;
    bool scripted = false;
    bool headless = false;
    // Options with no short form are numbered from 256, above the character codes, so none can be
    // mistaken for 'h', 'C', or the ':' and '?' that getopt_long returns for errors.
    enum : int {
        HEADLESS = 256,
        REALTIME,
        SQUARE_PIXELS,
        FULLSCREEN,
        LINK,
        ANSWERS,
        SCRIPT,
        PEER_TIMEOUT,
        PRINTER_OUTPUT,
        PORT_LOG,
        USER_ALBUM,
        VERSION,
    };
    // With a null flag pointer getopt_long returns the last field, so --directory and -C arrive as
    // the same 'C', and --help as 'h'. The all-zero entry ends the table and must stay last.
    const option options[] = {
        {"headless", no_argument, nullptr, HEADLESS},
        {"realtime", no_argument, nullptr, REALTIME},
        {"square-pixels", no_argument, nullptr, SQUARE_PIXELS},
        {"fullscreen", no_argument, nullptr, FULLSCREEN},
        {"link", required_argument, nullptr, LINK},
        {"answers", required_argument, nullptr, ANSWERS},
        {"script", required_argument, nullptr, SCRIPT},
        {"peer-timeout", required_argument, nullptr, PEER_TIMEOUT},
        {"printer-output", required_argument, nullptr, PRINTER_OUTPUT},
        {"port-log", required_argument, nullptr, PORT_LOG},
        {"user-album", no_argument, nullptr, USER_ALBUM},
        {"directory", required_argument, nullptr, 'C'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, VERSION},
        {nullptr, 0, nullptr, 0},
    };
    // Silences getopt's own messages; the refusals below are worded here instead.
    opterr = 0;
    // For GNU getopt 0 means a full restart of the scan, so state left by an earlier parse in the
    // same process does not carry over.
    optind = 0;
    int choice;
    // The leading ':' in the option string makes a missing value come back as ':', apart from the
    // '?' of an unknown option. GNU getopt_long also accepts unambiguous beginnings, so --head is
    // --headless.
    while ((choice = getopt_long(argc, argv, ":hC:", options, nullptr)) != -1) {
        // A missing value reaches each option's own check as none.
        bool missing = choice == ':';
        // On ':' optopt holds the code of the option that lacks its value, so the switch reaches
        // that option's own case and its own message.
        if (missing) choice = optopt;
        // optarg is null for options that take no value, and a std::string must not be built from
        // a null pointer.
        std::string value = missing || optarg == nullptr ? "" : optarg;
        switch (choice) {
        case HEADLESS:
            headless = true;
            break;
        case SQUARE_PIXELS:
            config.square_pixels = true;
            break;
        case FULLSCREEN:
            config.fullscreen = true;
            break;
        case REALTIME:
            config.realtime = true;
            break;
        case LINK:
            // Tests for a missing value, not an empty one: --link= gets past here with an empty
            // name and is left to the driver lookup after the loop.
            if (missing) return fail("--link needs a value");
            link = value;
            break;
        case ANSWERS:
            // A missing value is "" here and so fails both comparisons; it needs no check of its
            // own.
            if (value != "fixed" && value != "printer")
                return fail("--answers needs fixed or printer");
            answers = value;
            break;
        case SCRIPT:
            if (value.empty()) return fail("--script needs a file");
            // "-": the steps come on standard input.
            script = value == "-" ? STANDARD_INPUT_PATH : value;
            scripted = true;
            break;
        case PEER_TIMEOUT: {
            long long ms = 0;
            if (!parse_decimal(value, 0, 3'600'000, &ms))
                return fail("--peer-timeout needs milliseconds, 0 to 3600000");
            // The range check above has ruled out negative numbers, so the cast keeps the value.
            config.peer_silence_limit_ms = uint64_t(ms);
            break;
        }
        case PRINTER_OUTPUT:
            if (value.empty()) return fail("--printer-output needs a file");
            if (value == "-")
                return fail("--printer-output writes a file for each sheet (FILE-1.png, ...): "
                            "name FILE");
            config.printer_output = value;
            break;
        case PORT_LOG:
            if (value.empty()) return fail("--port-log needs a file");
            config.port_log = value; // "-" is standard output (machine/files.h)
            break;
        case 'C':
            if (value.empty()) return fail("-C needs a directory");
            directory = value;
            break;
        case USER_ALBUM:
            user_album = true;
            break;
        case 'h':
            // Help and version leave from inside the loop, before any directory is entered or peer
            // opened. Options to their left have already been checked: --answers=x --help is
            // refused with 2, while --help --answers=x prints the help.
            std::fputs(USAGE_HEAD, stdout);
            std::fputs(USER_ALBUM_HELP, stdout);
            std::fputs(USAGE_TAIL, stdout);
            std::exit(0);
        case VERSION:
            std::puts("pixor " PIXOR_VERSION);
            std::exit(0);
        default:
            // Receives getopt's '?': an unknown option, an ambiguous shortening, or a value given
            // to an option that takes none, as in --headless=1.
            return fail(option_refusal(argv[optind - 1], options) + " (see pixor --help)");
        }
    }
    // getopt_long stops at the first word that is no option, by default after moving such words
    // behind the options, so anything left from optind on is an argument nobody asked for. Words
    // after -- count as well.
    if (optind < argc)
        return fail("unexpected argument '" + std::string(argv[optind]) +
                    "': PIXOR takes options only (see pixor --help)");
    // An empty directory means that -C was not given, since its case refuses an empty value. Both
    // options would set this same string.
    if (user_album && !directory.empty()) return fail("-C and --user-album: one or the other");
    std::string error;
    if (user_album && !make_user_album_directory(&directory, &error)) {
        message_line("%s", error.c_str());
        return 1;
    }
    // Serves -C and --user-album alike. It comes before the script is read, the peer opened and
    // the data files looked for, so those steps run with the new directory already entered.
    if (!directory.empty() && !enter_directory(directory, &error)) {
        message_line("cannot enter %s: %s", directory.c_str(), error.c_str());
        return 1;
    }
    // The choice reaches the program through its DOS environment, not through a field of the
    // machine. For "fixed" nothing is added.
    if (answers == "printer") config.environment.push_back("PIXOR_ANSWERS=PRINTER");
    size_t colon = link.find(':');
    const PeerDriver *driver = find_peer_driver(link.substr(0, colon));
    // The null test must come first, as the next one reads through the pointer. Only the colon's
    // presence counts: none:x is refused, while a name with a bare colon after it passes and hands
    // its driver empty settings.
    if (driver == nullptr || (driver->needs_settings && colon == std::string::npos) ||
        (driver == &NO_PEER_DRIVER && colon != std::string::npos))
        return fail(
            "unknown --link value '" + link +
            "' (gameboy, exec:COMMAND, parport[:DEVICE], bgb[:HOST:PORT], bgb:listen[:PORT], "
            "capture:PATH, printer-board:DEVICE or none)");
    if (scripted) {
        // A nonzero status has already had its line said, so it is passed on as it is.
        if (int status = read_script(script, &config.steps)) return status;
        config.scripted = true;
    }
    // The window runs in real time: the peer is made for the clock it will
    // run under.
    bool no_display = !headless && !window_display_available();
    config.window = !headless && !no_display;
    std::string settings = colon == std::string::npos ? "" : link.substr(colon + 1);
    // Real time is only ever switched on here, so an explicit --realtime stands.
    // needs_realtime_for may be null; where present it decides by the settings. This must stay
    // ahead of open, which is given the result.
    if (driver->needs_realtime || config.window ||
        (driver->needs_realtime_for != nullptr && driver->needs_realtime_for(settings)))
        config.realtime = true;
    if (driver != &NO_PEER_DRIVER) {
        PeerFailure failure;
        config.peer = driver->open(settings, config.realtime, &failure);
        // Inside this branch no peer means failure, and the driver supplies both the line and the
        // exit status. With "none" the branch is skipped and config.peer stays null, which is
        // valid.
        if (!config.peer) {
            message_line("%s", failure.line.c_str());
            return failure.status;
        }
    }
    if (no_display) message_line("no display (DISPLAY is not set): running headless");
    // A data file found nowhere is only reported; the boot goes on and the exit status does not
    // change.
    for (const std::string &name : data_files)
        if (find_data_file(name).empty())
            message_line("%s not found: looked in %s", name.c_str(), data_search_places().c_str());
    // The config is moved because it holds the peer in a unique_ptr and cannot be copied; nothing
    // may read it after this call.
    if (!machine_boot(std::move(config), &error))
        return fail(error + " (--headless runs without one)");
    return 0;
}
