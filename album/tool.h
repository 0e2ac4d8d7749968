// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album: the album on the command line. The pieces the commands
// share: messages, palettes, pictures as rows of shades, PNG output and
// storing a picture in a slot.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/album_lock.h"
#include "common/ending_signals.h"
#include "common/png_file.h"

// Exit statuses.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr int PICTURE_WIDTH = 160;
constexpr int SHADES = 4;
// The largest --scale, and the largest enlargement import takes back.
constexpr int MAX_SCALE = 16;
// Pixel lines in a tile row.
constexpr int TILE_LINES = 8;

// The numbers in decimal, a space between them.
std::string numbers_text(const std::vector<int> &numbers);

// "pixor-album: " and the message, a line on the error stream.
void tool_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
// -q: no informational lines.
extern bool tool_quiet;
// An informational line on standard output (what was written, what was
// skipped), left out with -q.
void tool_note(const char *format, ...) __attribute__((format(printf, 1, 2)));
// --out -: the command's file goes to standard output, and its
// informational lines to the error stream. Refused (false, after the line
// saying so) when standard output is a terminal: the file is binary.
bool take_standard_output(const char *command);
// --out DIR: the directory, made (one level) when missing; false with the
// reason.
bool ensure_out_directory(const std::string &path, std::string *reason);
// A file to read named by the user, "-" for standard input.
std::string input_path(const std::string &name);

// A command's arguments after its name: the words that are not options, and
// the options' values. -C, -q, --help and --version are taken before the
// command runs.
struct Arguments {
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> options; // name without "--", value
    const std::string *option(const char *name) const;
};

// Four colours, shade 0 (the lightest, the paper) first.
struct Palette {
    uint8_t colours[SHADES][3];
    std::string name;
};
// "grey", "screen", a name from palette_names(), or four #RRGGBB colours
// joined by commas, lightest first. False with the reason when it is none of
// these (or "screen" when the background image cannot be read).
bool find_palette(const std::string &text, Palette *palette, std::string *reason);
// The names are taken in any case, and "gray" for "grey".
bool same_name(const std::string &text, const char *name);
// True when text names the palette read from the background image.
bool palette_is_screen(const std::string &text);
// The built-in palettes' names, for the help text: "grey, screen, ...".
std::string palette_names();
// "#RRGGBB" at the start of text into rgb; false when it is not that.
bool parse_colour(const char *text, uint8_t *rgb);
// The printer's greys (255, 170, 85, 0), as on paper.
const Palette &grey_palette();
// Colours of the built-in palettes whose colours are fixed (all but the
// background's), for recognising a picture this tool wrote.
std::vector<Palette> fixed_palettes();

// A picture as the paper or the view shows it: width shades a line (an
// album picture's PICTURE_WIDTH, a contact sheet's more), 0 the lightest to
// 3 the darkest, line by line.
struct Picture {
    int lines = 0;
    std::vector<uint8_t> shades;
    int width = PICTURE_WIDTH;
};
// The pixel lines of a picture of size bytes that lie in whole tile rows
// (of the 32000 bytes PIXOR reads at most).
int whole_lines(unsigned size);
// The first lines pixel lines of outdata's tiles as they lie there.
Picture picture_from_outdata(int lines);
// The picture as tiles at the start of outdata (whole tile rows: lines
// past its end are shade 0), and picture_size set to its tile rows' bytes.
void picture_to_outdata(const Picture &picture);
// Line y of the picture enlarged scale times, nearest neighbour: width x
// scale shades into line.
void enlarge_line(const Picture &picture, int y, int scale, uint8_t *line);

// How the shades are drawn: plain, each pixel a block of its shade's colour;
// or print, each pixel a dot as a thermal printer burns it on paper.
// --paper has already made shade 0 of the palette the paper's colour.
// A print packet's exposure that neither lightens nor darkens.
constexpr uint8_t USUAL_EXPOSURE = 0x40;
// The smallest --scale that shows a printed dot's shape.
constexpr int PRINT_SCALE = 4;
struct Look {
    bool print = false;
    // The print's exposure byte, 0 (a quarter lighter) to 0x7F (a quarter
    // darker); the album keeps none, so its pictures print at the usual one.
    uint8_t exposure = USUAL_EXPOSURE;
    // Each picture line's exposure, where its prints told theirs; empty:
    // exposure for all.
    std::vector<uint8_t> line_exposures;
    std::string paper; // the --paper given, or empty
};
// --paper white|yellow|blue|pink|#RRGGBB (into shade 0 of *palette) and
// --look plain|print; print makes --scale 4 when none is given and refuses
// less. False after the line saying what is wrong.
bool look_option(const char *command, const Arguments &arguments, Palette *palette, int *scale,
                 Look *look);
// The colours a look draws with, index by index: the palette's four, or
// for print 256 from the paper (0) to full ink (255) through the shades.
std::vector<std::array<uint8_t, 3>> look_colours(const Palette &palette, const Look &look);
// The look's PNG text chunks, after texts.
void add_look_texts(const Look &look, std::vector<PngText> *texts);
// The picture enlarged scale times in a look, line by line: indices into
// look_colours. A line below the picture is paper (and, printed, the
// edge of the last dots).
class LookLines {
  public:
    LookLines(const Picture &picture, int scale, const Look &look);
    int width() const { return picture.width * scale; }
    // Output line y into line[0..width()).
    void line(int y, uint8_t *line);

  private:
    struct Dot {
        float x, y, radius, ink; // in dot pitches; ink 0 for paper
    };
    const Picture &picture;
    int scale;
    Look look;
    // The dots of the three picture lines around the one cached.
    int cached = -2;
    std::vector<Dot> dots;
    void place_dots(int row);
};
// Enlarged by scale in the look and written as an indexed PNG (depth 2
// plain, 8 printed, at a print's size); false with the reason.
bool write_picture_png(const std::string &name, const Picture &picture, const Palette &palette,
                       int scale, const std::vector<PngText> &texts, std::string *reason,
                       const Look &look = Look());

// The album of the current directory into album[]; a missing "ALBUM.DAT"
// gives the blank album. False when it exists but cannot be read.
bool read_album(std::string *reason);
// The same, but a missing album is a failure too ("no album here").
bool read_existing_album(std::string *reason);
// False, with the reason, unless path names a directory.
bool is_directory(const std::string &path, std::string *reason);
// A change of the album's slots: while it lasts, no other program changes
// the album. Beginning it waits up to wait_ms (10 s) while another program
// changes the album, removes what a killed writer left and brings album[] up
// to date with the disk; it ends with its scope.
class AlbumChange {
  public:
    AlbumChange() = default;
    AlbumChange(const AlbumChange &) = delete;
    AlbumChange &operator=(const AlbumChange &) = delete;
    ~AlbumChange();
    // False with the reason while another program holds the album's lock;
    // where no lock can be had at all, the change goes on without one.
    bool begin(std::string *reason, int wait_ms = ALBUM_LOCK_WAIT_MS);

  private:
    int lock = -1;
};
// Makes the picture slot's picture, as SAVE does (its file "GBPICnnn.DAT"
// and its entry in "ALBUM.DAT"), such that a crash or a kill at any moment
// leaves the slot's old picture or its new one, whole. album[] must hold
// the album read, within an AlbumChange. False with the reason, the slot as it was.
bool store_picture(int slot, const Picture &picture, std::string *reason);
// True when the slot holds a picture and the arguments have no --replace.
bool slot_taken(int slot, const Arguments &arguments);
// False, after the line saying so (after "COMMAND: "), when the slot is taken.
bool may_store(const char *command, int slot, const Arguments &arguments);
// A slot number 0-39 from text; false when it is not one.
bool parse_slot(const std::string &text, int *slot);

// How import brings more than four shades down to four; refuse: not at all.
enum class Dither { refuse, none, ordered, diffusion };
// --dither MODE; Dither::refuse without it.
bool dither_option(const char *command, const Arguments &arguments, Dither *dither);
// A PNG as import reads it: 160 pixels wide, up to a slot's lines, each
// pixel to one of the four shades (lines as in the file). False with the
// reason, which names the file.
bool read_png_picture(const std::string &path, Dither dither, Picture *picture,
                      std::string *reason);

// What the commands on several slots share. Each says its own failure, a
// line after "COMMAND: ", and returns false.
// The slot numbers of words, in their order; *all when "all" is among them,
// or when there are none and slots are not needed.
bool parse_slots(const char *command, const std::vector<std::string> &words, bool needed,
                 std::vector<int> *slots, bool *all);
// The slots of album[] that hold a picture, in order.
std::vector<int> slots_with_pictures();
// The album read (a missing one fails) and, with all, *slots those of
// slots_with_pictures().
bool read_album_slots(const char *command, bool all, std::vector<int> *slots);
// --NAME N, a whole number from lowest to highest; *value unchanged without it.
bool number_option(const char *command, const Arguments &arguments, const char *name, long lowest,
                   long highest, long *value);
// --scale N, 1 to 16; 1 without it.
bool scale_option(const char *command, const Arguments &arguments, int *scale);
// --palette P; grey without it. *status: the exit status of its failure.
bool palette_option(const char *command, const Arguments &arguments, Palette *palette, int *status);
// --out FILE, which is needed: a name in a directory that exists, not a
// directory itself, or - (take_standard_output). *status: the exit status
// of its failure.
bool output_file_option(const char *command, const Arguments &arguments, std::string *path,
                        int *status);
// The picture of an album slot that holds one, from its file: its whole
// tile rows. A file shorter than the album says gives its whole tile rows
// with a line, and *whole false; a last partial tile row is left out with a
// line. False when the file cannot be read or holds no whole tile row.
bool read_slot_picture(const char *command, int slot, Picture *picture, bool *whole);
// The pictures of the slots, each read once however often it is named:
// (*pictures)[slot], no lines where there is none. An empty slot is noted
// once, "COMMAND: slot N is empty, " and what becomes of it (`empty`).
// False when a slot's file could not be read whole (its line said so).
bool read_slot_pictures(const char *command, const std::vector<int> &slots, const char *empty,
                        std::vector<Picture> *pictures);
// The line when no slot gave a picture: "COMMAND: no pictures in the album"
// (all) or "in the slots given", "nothing written". Returns EXIT_FAILED.
int nothing_written(const char *command, bool all);

int command_list(const Arguments &arguments);
int command_png(const Arguments &arguments);
int command_import(const Arguments &arguments);
int command_capture(const Arguments &arguments);
int command_gif(const Arguments &arguments);
int command_sheet(const Arguments &arguments);
int command_rgb(const Arguments &arguments);
int command_print(const Arguments &arguments);
int command_camera(const Arguments &arguments);
