// The machine's options: which devices and peers the PC has. The program
// itself takes no command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "machine/backend.h"
#include "machine/exec_peer.h"
#include "machine/gameboy.h"
#include "machine/keyboard.h"
#include "machine/parport_link.h"

namespace {

// Kept in step with the parsers below by hand: an option or value form added there does not show
// up here by itself.
const char USAGE[] =
    "usage: pixor [--headless] [--realtime] [--link PEER] [--script FILE]\n"
    "  PEER: gameboy[:OPTION=VALUE,...]  a simulated Game Boy (the default)\n"
    "          picture=FILE  tiles to print (default: a built-in test picture)\n"
    "          prints=N clock=HZ gap=US drop=PULSE extra=PULSE\n"
    "        exec:COMMAND  an external program speaking the link protocol\n"
    "        parport[:DEVICE][,irq]  a real cable on a parallel port (default\n"
    "                      /dev/parport0), in real time; irq: wake on the port's IRQ\n"
    "        none          nothing on the cable\n"
    "  FILE: lines 'MS press KEY', 'MS release KEY' or 'MS tap KEY', KEY being\n"
    "        space, enter, esc or a scan code such as 0x1e\n"
    "  --printer-output FILE  each sheet of the printer on the cable as a PNG:\n"
    "                         FILE-1.png, FILE-2.png, ... for FILE.png\n"
    "  --port-log FILE        every data register write, 'VALUE COUNT' per run\n";

// Returns the exit status rather than ending the process, so that machine_start can report and
// leave in one statement.
int fail(const std::string &message) {
    std::fprintf(stderr, "pixor: %s\n", message.c_str());
    return 2;
}

// Takes the whole text or nothing. Base 0 lets strtoll read "0x1e" as 30 and "010" as 8, while
// "12ms", an empty text and a number out of range fail. *value is written even then, so use it
// only after true.
bool parse_number(const std::string &text, long long *value) {
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an error left by an
    // earlier call would make a good number fail.
    errno = 0;
    *value = std::strtoll(text.c_str(), &end, 0);
    return errno == 0 && end != text.c_str() && *end == '\0';
}

// Reads NAME=VALUE items between commas; a repeated name overrides the earlier one, and a file
// name cannot hold a comma. On false, *options may already carry the items before the bad one.
bool parse_gameboy(const std::string &settings, GameBoyOptions *options, std::string *error) {
    // Set before the items are read, so that it stays unless a picture item replaces it.
    options->picture = gameboy_test_picture();
    std::stringstream list(settings);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty()) continue;
        size_t equals = item.find('=');
        // Without '=', find gives npos and substr takes the whole item: "prints" alone becomes the
        // key "prints" with an empty value, which then fails as a number.
        std::string key = item.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
        long long number = 0;
        if (key == "picture") {
            std::ifstream file(value, std::ios::binary);
            if (!file) {
                *error = "cannot read picture file '" + value + "'";
                return false;
            }
            options->picture.assign(std::istreambuf_iterator<char>(file), {});
            continue;
        }
        // Names are checked before values, so that a misspelt name is reported as unknown and not
        // as a bad value.
        bool known = key == "prints" || key == "clock" || key == "gap" || key == "drop" ||
                     key == "extra";
        if (!known) {
            *error = "unknown gameboy option '" + item + "'";
            return false;
        }
        bool number_read = parse_number(value, &number);
        // A value that fails its range test drops through the chain to the last else, as clock=0
        // does. The gap is given in microseconds and kept in nanoseconds: gap=5 is stored as 5000.
        if (key == "prints" && number_read && number >= 0)
            options->prints = int(number);
        else if (key == "clock" && number_read && number > 0 && number <= 100'000'000)
            options->clock_hz = uint32_t(number);
        else if (key == "gap" && number_read && number >= 0)
            options->byte_gap_ns = uint64_t(number) * 1000;
        else if (key == "drop" && number_read && number >= -1)
            options->drop_pulse = number;
        else if (key == "extra" && number_read && number >= -1)
            options->extra_pulse = number;
        else {
            *error = "bad value in gameboy option '" + item + "'";
            return false;
        }
    }
    return true;
}

// Gives a make code only, 1 to 0x7F, by name or number. Codes from 0x80 up are releases in set 1,
// and parse_script adds SCAN_RELEASE itself.
bool parse_key(const std::string &name, uint8_t *scan_code) {
    if (name == "space") *scan_code = SCAN_SPACE;
    else if (name == "enter") *scan_code = 0x1C;
    else if (name == "esc") *scan_code = 0x01;
    else {
        long long number;
        if (!parse_number(name, &number) || number < 1 || number > 0x7F) return false;
        *scan_code = uint8_t(number);
    }
    return true;
}

// Appends events in the order of the file and stops at the first line it cannot read; the events
// of earlier lines are then still in *keys.
bool parse_script(const std::string &path, std::vector<KeyEvent> *keys, std::string *error) {
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read script '" + path + "'";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        // Counted before blank and comment lines are skipped, so that an error gives the line's
        // place in the file, from 1.
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::stringstream words(line);
        std::string time, action, key;
        if (!(words >> time)) continue;
        long long ms;
        uint8_t scan_code;
        // The order of these tests matters: the words are read before they are parsed, and past
        // this condition both ms and scan_code have been set.
        if (!(words >> action >> key) || !parse_number(time, &ms) || ms < 0 ||
            !parse_key(key, &scan_code) ||
            (action != "press" && action != "release" && action != "tap")) {
            *error = path + ":" + std::to_string(number) + ": cannot read '" + line + "'";
            return false;
        }
        // Milliseconds become nanoseconds: "250 tap space" gives a press at 250,000,000 and its
        // release 100 ms later, at 350,000,000.
        uint64_t at = uint64_t(ms) * 1'000'000;
        if (action != "release") keys->push_back({at, scan_code});
        if (action == "release") keys->push_back({at, uint8_t(scan_code | SCAN_RELEASE)});
        if (action == "tap") keys->push_back({at + 100'000'000, uint8_t(scan_code | SCAN_RELEASE)});
    }
    return true;
}

} // namespace

// The loop records the options first; the peer and the script are made afterwards, so options may
// come in any order and the last --link wins. Returns 2 for a bad option, peer or script, 1 when
// the parallel port does not open, and 0 once machine_boot returns.
int machine_start(int argc, char **argv) {
    MachineConfig config;
    std::string link = "gameboy";
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Takes the next argument as the value and moves i past it, so that the loop does not read
        // it again as an option. False when the command line ends here.
        auto value = [&](std::string *target) {
            if (i + 1 >= argc) return false;
            *target = argv[++i];
            return true;
        };
        if (option == "--headless") {
            // The only display for now.
        } else if (option == "--realtime") {
            config.realtime = true;
        } else if (option == "--link") {
            if (!value(&link)) return fail("--link needs a value");
        } else if (option.rfind("--link=", 0) == 0) {
            link = option.substr(7);
        } else if (option == "--script") {
            if (!value(&script)) return fail("--script needs a file");
        } else if (option == "--printer-output" || option == "--port-log") {
            std::string *file = option == "--port-log" ? &config.port_log : &config.printer_output;
            if (!value(file) || file->empty()) return fail(option + " needs a file");
        } else if (option == "--help" || option == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else {
            return fail("unknown option '" + option + "' (see pixor --help)");
        }
    }
    std::string error;
    // Nothing to build: config.peer stays as MachineConfig sets it up.
    if (link == "none") {
    } else if (link == "gameboy" || link.rfind("gameboy:", 0) == 0) {
        GameBoyOptions options;
        // "gameboy:" is 8 characters long, so substr(8) is what follows the colon; plain "gameboy"
        // and "gameboy:" both give empty settings.
        if (!parse_gameboy(link.size() > 8 ? link.substr(8) : "", &options, &error))
            return fail(error);
        config.peer = std::make_unique<GameBoy>(std::move(options));
    } else if (link.rfind("exec:", 0) == 0) {
        std::string command = link.substr(5);
        // config.realtime is settled by now, even when --realtime came after --link.
        config.peer = ExecPeer::start(command, config.realtime, &error);
        if (!config.peer) return fail("cannot start link peer '" + command + "': " + error);
    } else if (link == "parport" || link.rfind("parport:", 0) == 0) {
        // A real Game Boy keeps its own time; the user can mend these errors.
        config.realtime = true;
        config.peer = parport_link_open(link.size() > 8 ? link.substr(8) : "", &error);
        if (!config.peer) {
            std::fprintf(stderr, "pixor: %s\n", error.c_str());
            return 1;
        }
    } else {
        return fail("unknown --link value '" + link +
                    "' (gameboy, exec:COMMAND, parport[:DEVICE] or none)");
    }
    if (!script.empty() && !parse_script(script, &config.keys, &error)) return fail(error);
    // The configuration is moved into the boot, so nothing may use config after this.
    machine_boot(std::move(config));
    return 0;
}
