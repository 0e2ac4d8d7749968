// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album: the command line, and the command it names.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <iterator>

#include "album/tool.h"
#include "app/state.h"
#include "common/command_line.h"
#include "common/file_system.h"

namespace {

// Reads the command line in two getopt_long passes, then runs the command it names. The first pass
// takes the global options and stops at the command's name; main finds that name in COMMANDS, and
// the second pass starts there with the command's own options added. Both passes fill the same
// Parsed, so a global option counts on either side of the name. Bad usage caught by the passes
// ends the program before the directory is entered or the buffers are allocated. The command then
// runs between allocate_buffers and release_buffers, and its result is the exit status.
const char HELP[] = R"(Usage: pixor-album [-q] [-C DIR] COMMAND [OPTION]... [ARGUMENT]...
       pixor-album -h|--help | --version
Works on PIXOR's album ("ALBUM.DAT" and the "GBPICnnn.DAT" pictures) in the
current directory, or in DIR with -C DIR or --directory DIR (other paths are
then taken from DIR). -q or --quiet leaves out the informational lines.
Options take their value as the next word or after '=' (--scale=4) and may be
shortened while they stay unambiguous; -- ends the options; a file named - is
standard input.

Commands:
  list                      each slot with a picture: number, size in bytes and
                            lines, file name, and whether the file is whole
  png SLOT...|all           one PNG a slot, "GBPICnnn.png"; an empty slot is skipped
      --palette P           the colours of the four shades (default grey)
      --scale N             each pixel as an N x N block, 1-16 (default 1)
      --out DIR             where the PNGs go (default the album's directory),
                            made when missing; - for standard output
      --paper COLOUR        the lightest shade as paper: white, yellow, blue,
                            pink or #RRGGBB
      --look plain|print    print: each pixel a dot as the printer burns it on
                            paper (--scale 4 or more, 4 by default)
  import FILE.png SLOT      a PNG 160 pixels wide (or N times that, in N x N
                            blocks of one colour), up to 800 lines, as the
                            slot's picture, each pixel to the nearest of four
                            shades
      --dither MODE         for more than four shades: none or nearest (each
                            pixel to its nearest shade), ordered (a 4 x 4
                            pattern) or diffusion (the error spread on)
      --replace             replace the picture the slot holds
  capture FILE|DEVICE       the pictures printed in a link session: a capture of
                            hex packets, or PIXOR's "Data.out"; PNGs
                            NAME-1.png, NAME-2.png, ... (one a session, or
                            one a stretch of paper with --split); or live from
                            a printer-emulator board's serial device
                            (/dev/ttyUSB0, /dev/ttyACM0), each picture written
                            once its print is complete, as
                            capture-YYYYMMDD-HHMMSS-N.png, until the board goes
                            away, Ctrl+C, SIGTERM or --idle
      --split               a picture for each stretch of paper between feeds
      --palette game|P      game (default): as on paper, greys through each
                            print's palette byte; P colours those four shades
      --scale N             each pixel as an N x N block, 1-16 (default 1)
      --paper COLOUR        the paper, as for png
      --look plain|print    the dots, as for png, each print's as dark as its
                            exposure
      --to-album FIRST      into album slots FIRST, FIRST+1, ... instead of PNGs
      --replace             with --to-album: replace pictures the slots hold
      --out DIR             where the PNGs go (default beside FILE, or here for
                            a device), made when missing
      --idle SECONDS        a device: end after SECONDS with no packet
      --baud N              a device: its rate (default 115200)
  gif SLOT...|all           an animated GIF, a frame a slot in the order given, as
                            tall as the tallest picture; an empty slot is skipped
      --out FILE            the GIF file (needed)
      --delay MS            each frame's time, 0-655350 ms in 10 ms steps
                            (default 500)
      --loop N              times it plays again after the first, 0-65535; 0
                            (default) for ever
      --palette P           the colours of the four shades, as for png
      --scale N             each pixel as an N x N block, as for png
      --paper COLOUR        the paper, as for png
      --look plain|print    the dots, as for png
  sheet [SLOT...|all]       a contact sheet: the pictures (default all) in a grid,
                            each over its slot number, as an indexed PNG
      --out FILE            the PNG file (needed)
      --columns N           pictures a row, 1-40 (default 8)
      --palette P           the colours of the four shades, as for png
      --scale N             each pixel as an N x N block, as for png
      --paper COLOUR        the paper, as for png
      --look plain|print    the dots, as for png
  rgb RED GREEN BLUE        a colour picture from three shots of one scene through
                            red, green and blue filters: three slots, or PNG files
                            as import reads them, of one size; an 8-bit RGB PNG
      --out FILE            the PNG file (needed)
      --levels L0,L1,L2,L3  each shade's level in its channel, 0-255 (default
                            255,170,85,0: the paper full, the darkest none)
      --dither MODE         for PNGs of more than four shades, as for import
  print SLOT|FILE.png       a slot's picture, or a PNG as import takes it, on a
                            Game Boy Printer through a USB printer interface
                            board
      --board DEVICE        the board's serial device (ls /dev/serial/by-id/)
      --margins TOP,BOTTOM  paper fed before and after, 0-15 each (default 0,0)
      --exposure N          0-63, the printer gets twice it (default 32)
      --palette 0xNN        the print packet's palette byte (default 0xE4)
      --baud N              the board's rate (default 250000)
      --dither MODE         as for import
  camera FILE.sav           the photos in a Game Boy Camera's save (the 128 KiB of
                            a cartridge reader's dump or an emulator's .sav), in
                            the camera's order, as camera-NN.png (NN the photo's
                            number, 01-30), 128 x 112
      --list                each photo's number, slot in the save and frame, and
                            the erased photos whose tiles are still there
      --erased              also the erased photos whose tiles are still there,
                            as camera-erased-SS.png (SS the slot in the save)
      --face                also the Game Face, as camera-face.png
      --border              160 x 144, the photo at (16, 16) on white
      --frame FILE.png      160 x 144, the photo at (16, 16) over this picture
                            (160 x 144, read as import reads a PNG)
      --dither MODE         for a frame of more than four shades, as for import
      --palette P           the colours of the four shades, as for png
      --scale N             each pixel as an N x N block, as for png
      --paper COLOUR        the paper, as for png
      --look plain|print    the dots, as for png
      --out DIR             where the PNGs go (default here), made when missing
      --to-album FIRST      into album slots FIRST, FIRST+1, ... instead of PNGs,
                            each 160 x 144: the photo at (16, 16) on white, or
                            over --frame
      --replace             with --to-album: replace pictures the slots hold

Palettes: %s,
or four colours #RRGGBB,#RRGGBB,#RRGGBB,#RRGGBB, lightest first; names in any
case.

Exit status: 0 done, 1 an operation failed, 2 bad usage.
)";

// One row of the command table. The two arrays have a fixed size, and the places a row leaves out
// are null, which options_of skips. capture and camera already fill all eight value options, so a
// ninth needs a larger array.
struct Command {
    const char *name;
    // The return value goes out of main unchanged as the exit status, so it has to be one of the
    // EXIT_ values.
    int (*run)(const Arguments &);
    // Names are written without the dashes. The same text is the key under which parse stores the
    // value, so a command must ask for its option by exactly this spelling.
    const char *options_with_value[8];
    // Options that take no value; when one is given, parse stores it with an empty string.
    const char *flags[6];
};

// HELP is separate text that nothing ties to this table, so a command or option added here has to
// be described there by hand. An option belongs in the first list if it takes a value and in the
// second if it does not.
const Command COMMANDS[] = {
    {"list", command_list, {}, {}},
    {"png", command_png, {"palette", "scale", "out", "paper", "look"}, {}},
    {"import", command_import, {"dither"}, {"replace"}},
    {"capture",
     command_capture,
     {"palette", "scale", "to-album", "out", "idle", "baud", "paper", "look"},
     {"split", "replace"}},
    {"gif", command_gif, {"out", "delay", "loop", "palette", "scale", "paper", "look"}, {}},
    {"sheet", command_sheet, {"out", "columns", "palette", "scale", "paper", "look"}, {}},
    {"rgb", command_rgb, {"out", "levels", "dither"}, {}},
    {"print", command_print, {"board", "margins", "exposure", "palette", "baud", "dither"}, {}},
    {"camera",
     command_camera,
     {"frame", "dither", "palette", "scale", "paper", "look", "out", "to-album"},
     {"list", "erased", "face", "border", "replace"}},
};

// The options every command takes too, before or after its name.
enum : int { VERSION = 256, FIRST_COMMAND_OPTION };
// The null third field makes getopt_long return the fourth, so --quiet and -q both arrive as 'q'.
// VERSION has no short form and lies above every character value, so it cannot collide with one.
// The table has no end entry here, because options_of still has to append to it.
const option GLOBAL_OPTIONS[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, VERSION},
};
// The leading colon makes getopt_long return ':' for a missing value and keep '?' for a word it
// does not know, which lets parse give each its own message. The colon after C marks that it takes
// a value.
const char SHORT_OPTIONS[] = ":C:qh";

// The global options and the command's, as getopt_long wants them: each
// command option's value is FIRST_COMMAND_OPTION plus its place here.
std::vector<option> options_of(const Command *command, std::vector<std::string> *names) {
    // A null command leaves just the global options, so in the first pass a command's option
    // placed before its name is refused as unknown.
    std::vector<option> options(std::begin(GLOBAL_OPTIONS), std::end(GLOBAL_OPTIONS));
    if (command != nullptr) {
        for (const char *name : command->options_with_value)
            if (name != nullptr) names->push_back(name);
        // The names pushed so far are those that take a value; this count is the border between
        // the two kinds. For import it is 1: dither is place 0 and needs a value, replace is place
        // 1 and takes none.
        size_t with_value = names->size();
        for (const char *name : command->flags)
            if (name != nullptr) names->push_back(name);
        // The pointers are taken only once names is complete, since another push_back could move
        // the strings and leave them dangling. For the same reason the caller must keep names
        // alive and unchanged as long as it uses the options. For png, scale is place 1, so its
        // value is 257 + 1 = 258.
        for (size_t k = 0; k < names->size(); ++k)
            options.push_back({(*names)[k].c_str(),
                               k < with_value ? required_argument : no_argument, nullptr,
                               FIRST_COMMAND_OPTION + int(k)});
    }
    // getopt_long finds the end of the table by this all-zero entry; without it the search would
    // run past the vector.
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

// What is wrong with the word getopt_long did not take: a negative number
// is a slot that is not one.
std::string refusal(const std::string &word, const std::vector<option> &options) {
    // The search starts at 1 to step over the dash: "-5" has only digits after it and gets the
    // slot message, while "-x" goes on to option_refusal.
    if (word.size() > 1 && word.find_first_not_of("0123456789", 1) == std::string::npos)
        return "'" + word + "' is not a slot (0-39)";
    return option_refusal(word, options.data());
}

// What both passes collect. directory points into argv, so nothing here owns it, and null means
// that no directory was given; a later -C replaces an earlier one.
struct Parsed {
    const char *directory = nullptr;
    Arguments arguments;
};

// One pass of getopt_long over argv from its first word on; false after
// the line saying what is wrong, *status set. A global pass stops at the
// command's name.
bool parse(int argc, char **argv, const Command *command, Parsed *parsed, int *status) {
    // Declared in this scope because the option table points into these strings, and the messages
    // and stored options below look names up by place.
    std::vector<std::string> names;
    std::vector<option> options = options_of(command, &names);
    // The plus sign stops the first pass at the first word that is not an option, so the command's
    // own options stay unread. Without it, as in the second pass, GNU getopt_long moves options
    // ahead of the words, and "png 3 --scale 4" still gives the single word 3.
    std::string short_options =
        command == nullptr ? std::string("+") + SHORT_OPTIONS : SHORT_OPTIONS;
    std::string where = command == nullptr ? "" : std::string(command->name) + ": ";
    // Silences getopt_long's own messages; the lines below are printed instead.
    opterr = 0;
    // Zero, not 1, makes GNU getopt drop what it remembers of an earlier scan, which the second
    // pass needs as it reads a different argv. Scanning still starts at argv[1], so argv[0] is
    // skipped: the program's name first, the command's name the second time.
    optind = 0;
    int choice;
    while ((choice = getopt_long(argc, argv, short_options.c_str(), options.data(), nullptr)) !=
           -1) {
        if (choice == 'h') {
            // HELP is the format string itself, with one %s for the palette names. A literal
            // percent sign added to the text would have to be doubled.
            std::printf(HELP, palette_names().c_str());
            *status = EXIT_DONE;
            // False means only that the program should end now; the status set above makes this a
            // success.
            return false;
        }
        if (choice == VERSION) {
            std::puts("pixor-album " PIXOR_VERSION);
            *status = EXIT_DONE;
            return false;
        }
        *status = EXIT_USAGE;
        // For a missing value optopt holds the option's table value. 'C' is told apart first
        // because it is no index into names: 'C' is 67, and 67 - 257 is negative. A final
        // "--scale" after png gives 258 - 257 = 1, which is "scale".
        if (choice == ':') {
            if (optopt == 'C')
                tool_error("-C needs a directory (see pixor-album --help)");
            else
                tool_error("%s--%s needs a value", where.c_str(),
                           names[size_t(optopt - FIRST_COMMAND_OPTION)].c_str());
            return false;
        }
        if (choice == '?') {
            tool_error("%s%s (see pixor-album --help)", where.c_str(),
                       refusal(argv[optind - 1], options).c_str());
            return false;
        }
        // An empty value, as in "--directory=", counts as given, so getopt_long does not report it
        // as missing and it has to be caught here.
        if (choice == 'C' && *optarg == '\0') {
            tool_error("-C needs a directory (see pixor-album --help)");
            return false;
        }
        // The last branch is reached just by values from FIRST_COMMAND_OPTION up, since the others
        // have been dealt with, so the subtraction gives a valid place in names. A repeated option
        // is appended again, not replaced.
        if (choice == 'C')
            parsed->directory = optarg;
        else if (choice == 'q')
            tool_quiet = true;
        else
            parsed->arguments.options.emplace_back(names[size_t(choice - FIRST_COMMAND_OPTION)],
                                                   optarg != nullptr ? optarg : "");
    }
    // In the first pass these words are the command's name and everything after it, its options
    // included. In the second they are the command's plain arguments.
    for (int i = optind; i < argc; ++i) parsed->arguments.words.push_back(argv[i]);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    Parsed parsed;
    int status = EXIT_DONE;
    if (!parse(argc, argv, nullptr, &parsed, &status)) return status;
    if (parsed.arguments.words.empty()) {
        tool_error("no command given (see pixor-album --help)");
        return EXIT_USAGE;
    }
    // The first pass leaves its words as the tail of argv, so their number gives the place of the
    // command's name. For "pixor-album -q png 3", argc is 4 and there are two words, so first is
    // 2.
    int first = argc - int(parsed.arguments.words.size());
    const Command *command = nullptr;
    // The whole name has to match: commands, unlike options, cannot be shortened. The loop needs
    // no break because the names in the table differ.
    for (const Command &candidate : COMMANDS)
        if (parsed.arguments.words[0] == candidate.name) command = &candidate;
    if (command == nullptr) {
        tool_error("unknown command '%s' (see pixor-album --help)", argv[first]);
        return EXIT_USAGE;
    }
    // The second pass appends its words, so those of the first, with the command's name and unread
    // options among them, must go. The options need no clearing, as a pass without a command
    // stores none.
    parsed.arguments.words.clear();
    // Starting argv at the command's name puts it where getopt_long expects the program's name, so
    // it is skipped.
    if (!parse(argc - first, argv + first, command, &parsed, &status)) return status;
    const char *directory = parsed.directory;
    Arguments &arguments = parsed.arguments;
    std::string error;
    // Entered once, after both passes, so that a -C behind the command's name works as one before
    // it.
    if (directory != nullptr && !enter_directory(directory, &error)) {
        tool_error("cannot enter %s: %s", directory, error.c_str());
        return EXIT_FAILED;
    }
    if (!allocate_buffers()) return EXIT_FAILED;
    // The status is kept in a variable so that the buffers are released whether the command
    // succeeded or failed.
    status = command->run(arguments);
    release_buffers();
    return status;
}
