// pixor-album: the command line, and the command it names.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "album/tool.h"
#include "app/state.h"

namespace {

const char HELP[] = R"(Usage: pixor-album [-C DIR] COMMAND [OPTION]... [ARGUMENT]...
Works on PIXOR's album ("ALBUM.DAT" and the "GBPICnnn.DAT" pictures) in the
current directory, or in DIR with -C (other paths are then taken from DIR).

Commands:
  list                      each slot with a picture: number, size in bytes and
                            lines, file name, and whether the file is whole
  png SLOT...|all           one PNG a slot, "GBPICnnn.png"; an empty slot is skipped
      --palette P           the colours of the four shades (default grey)
      --scale N             each pixel as an N x N block, 1-16 (default 1)
      --out DIR             where the PNGs go (default the album's directory)
  import FILE.png SLOT      a PNG 160 pixels wide, up to 800 lines, as the slot's
                            picture, each pixel to the nearest of four shades
      --dither MODE         for more than four shades: none or nearest (each
                            pixel to its nearest shade), ordered (a 4 x 4
                            pattern) or diffusion (the error spread on)
  capture FILE              the pictures printed in a link session: a capture of
                            hex packets, or PIXOR's "Data.out"; PNGs
                            NAME-1.png, NAME-2.png, ... (one a session, or
                            one a stretch of paper with --split)
      --split               a picture for each stretch of paper between feeds
      --palette game|P      game (default): as on paper, greys through each
                            print's palette byte; P colours those four shades
      --to-album FIRST      into album slots FIRST, FIRST+1, ... instead of PNGs
      --out DIR             where the PNGs go (default beside FILE)
  gif SLOT...|all           an animated GIF, a frame a slot in the order given, as
                            tall as the tallest picture; an empty slot is skipped
      --out FILE            the GIF file (needed)
      --delay MS            each frame's time, 0-655350 ms in 10 ms steps
                            (default 500)
      --loop N              times it plays again after the first, 0-65535; 0
                            (default) for ever
      --palette P, --scale N  as for png
  sheet [SLOT...|all]       a contact sheet: the pictures (default all) in a grid,
                            each over its slot number, as an indexed PNG
      --out FILE            the PNG file (needed)
      --columns N           pictures a row, 1-40 (default 8)
      --palette P, --scale N  as for png
  rgb RED GREEN BLUE        a colour picture from three shots of one scene through
                            red, green and blue filters: three slots, or PNG files
                            as import reads them, of one size; an 8-bit RGB PNG
      --out FILE            the PNG file (needed)
      --levels L0,L1,L2,L3  each shade's level in its channel, 0-255 (default
                            255,170,85,0: the paper full, the darkest none)
      --dither MODE         for PNGs of more than four shades, as for import
  print SLOT|FILE.png       a slot's picture, or a PNG as import takes it (same
                            --dither), on a Game Boy Printer through a USB
                            printer interface board
      --board DEVICE        the board's serial device (ls /dev/serial/by-id/)
      --margins TOP,BOTTOM  paper fed before and after, 0-15 each (default 0,0)
      --exposure N          0-63, the printer gets twice it (default 32)
      --palette 0xNN        the print packet's palette byte (default 0xE4)
      --baud N              the board's rate (default 250000)

Palettes: %s,
or four colours #RRGGBB,#RRGGBB,#RRGGBB,#RRGGBB, lightest first.

Exit status: 0 done, 1 an operation failed, 2 bad usage.
)";

struct Command {
    const char *name;
    int (*run)(const Arguments &);
    const char *options_with_value[6];
    const char *flags[2];
};

const Command COMMANDS[] = {
    {"list", command_list, {}, {}},
    {"png", command_png, {"palette", "scale", "out"}, {}},
    {"import", command_import, {"dither"}, {}},
    {"capture", command_capture, {"palette", "to-album", "out"}, {"split"}},
    {"gif", command_gif, {"out", "delay", "loop", "palette", "scale"}, {}},
    {"sheet", command_sheet, {"out", "columns", "palette", "scale"}, {}},
    {"rgb", command_rgb, {"out", "levels", "dither"}, {}},
    {"print", command_print, {"board", "margins", "exposure", "palette", "baud", "dither"}, {}},
};

bool listed(const char *const *names, int count, const std::string &name) {
    for (int i = 0; i < count && names[i] != nullptr; ++i)
        if (name == names[i]) return true;
    return false;
}

} // namespace

int main(int argc, char **argv) {
    const char *directory = nullptr;
    const Command *command = nullptr;
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::printf(HELP, palette_names().c_str());
            return EXIT_DONE;
        }
        if (word == "-C") {
            if (i + 1 == argc) {
                tool_error("-C needs a directory (see pixor-album --help)");
                return EXIT_USAGE;
            }
            directory = argv[++i];
            continue;
        }
        if (command == nullptr) {
            for (const Command &candidate : COMMANDS)
                if (word == candidate.name) command = &candidate;
            if (command == nullptr) {
                tool_error("unknown command '%s' (see pixor-album --help)", word.c_str());
                return EXIT_USAGE;
            }
            continue;
        }
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            std::string name = word.substr(2), value;
            size_t equals = name.find('=');
            bool has_value = equals != std::string::npos;
            if (has_value) {
                value = name.substr(equals + 1);
                name.erase(equals);
            }
            if (listed(command->flags, 2, name) && !has_value) {
                arguments.options.emplace_back(name, "");
                continue;
            }
            if (!listed(command->options_with_value, 6, name)) {
                tool_error("%s: unknown option '%s' (see pixor-album --help)", command->name,
                           word.c_str());
                return EXIT_USAGE;
            }
            if (!has_value) {
                if (i + 1 == argc) {
                    tool_error("%s: --%s needs a value", command->name, name.c_str());
                    return EXIT_USAGE;
                }
                value = argv[++i];
            }
            arguments.options.emplace_back(name, value);
            continue;
        }
        arguments.words.push_back(word);
    }
    if (command == nullptr) {
        tool_error("no command given (see pixor-album --help)");
        return EXIT_USAGE;
    }
    if (directory != nullptr && chdir(directory) != 0) {
        tool_error("cannot enter %s: %s", directory, std::strerror(errno));
        return EXIT_FAILED;
    }
    if (!allocate_buffers()) return EXIT_FAILED;
    int status = command->run(arguments);
    release_buffers();
    return status;
}
