// SPDX-License-Identifier: GPL-3.0-or-later
// The messages and arguments of the commands (album/tool.h).
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "album/tool.h"
#include "app/state.h"
#include "common/file_reading.h"
#include "common/file_system.h"

// Prints the commands' messages and reads the arguments they share. Errors go to the error stream;
// notes go to standard output until take_standard_output moves them, so that call must come before
// the first note. The readers of scale, palette, dither and plain numbers accept a missing option
// and keep a default, while a bad value prints its own line and returns false, leaving the caller
// only to return a status. Slot words are parsed first and "all" is resolved later, once the album
// is read.
void tool_error(const char *format, ...) {
    std::fputs("pixor-album: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

std::string numbers_text(const std::vector<int> &numbers) {
    std::string text;
    // An empty text marks the first number, so 3, 7, 12 gives "3 7 12" with no space in front.
    for (int number : numbers) text += (text.empty() ? "" : " ") + std::to_string(number);
    return text;
}

// Silences tool_note but not tool_error, so a failure is still explained under -q.
bool tool_quiet = false;
// Standard output carries the command's file.
static bool notes_to_errors = false;

void tool_note(const char *format, ...) {
    if (tool_quiet) return;
    // Chosen at each call: with the file on standard output, a note there would land among its
    // bytes.
    FILE *stream = notes_to_errors ? stderr : stdout;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream, format, arguments);
    va_end(arguments);
    std::fputc('\n', stream);
}

bool take_standard_output(const char *command) {
    if (is_terminal(stdout)) {
        tool_error("%s: --out - writes binary to standard output, which is a terminal: send it "
                   "to a file or a pipe (> FILE, | PROGRAM)",
                   command);
        return false;
    }
    // Set only after the terminal test, so a refusal leaves the notes where they were. Nothing
    // here sets it back.
    notes_to_errors = true;
    return true;
}

bool ensure_out_directory(const std::string &path, std::string *reason) {
    std::string error;
    MadeDirectory made = make_directory(path, &error);
    if (made == MadeDirectory::made) return true;
    // The directory is made first and the outcome examined after, which leaves no gap between a
    // check and the making.
    if (made != MadeDirectory::exists) {
        *reason = path + ": " + error;
        if (made == MadeDirectory::no_parent)
            *reason += " (only its last directory is made: make the rest first)";
        return false;
    }
    // Something of that name was there already, perhaps a plain file, so its kind still has to be
    // tested.
    return is_directory(path, reason);
}

std::string input_path(const std::string &name) {
    return name == "-" ? STANDARD_INPUT_PATH : name;
}

// Null means the option was not given, which differs from an empty value. The pointer leads into
// options and holds only while that vector is unchanged.
const std::string *Arguments::option(const char *name) const {
    const std::string *found = nullptr;
    // The loop runs to the end on purpose: --scale 2 --scale 4 gives 4.
    for (const auto &[key, value] : options)
        if (key == name) found = &value; // the last one counts
    return found;
}

bool parse_slots(const char *command, const std::vector<std::string> &words, bool needed,
                 std::vector<int> *slots, bool *all) {
    *all = words.empty() && !needed;
    if (words.empty() && needed) {
        tool_error("%s: which slots? SLOT... or all (see pixor-album --help)", command);
        return false;
    }
    // Numbers are appended as they come, repeats included. With "3 all" both the 3 and the flag
    // are kept, and read_album_slots then replaces the list.
    for (const std::string &word : words) {
        int slot;
        if (word == "all")
            *all = true;
        else if (parse_slot(word, &slot))
            slots->push_back(slot);
        else {
            tool_error("%s: '%s' is not a slot (0-39) or all", command, word.c_str());
            return false;
        }
    }
    return true;
}

std::vector<int> slots_with_pictures() {
    std::vector<int> slots;
    for (int slot = 0; slot < ALBUM_SLOTS; ++slot)
        if (album[slot].size != 0) slots.push_back(slot);
    return slots;
}

bool read_album_slots(const char *command, bool all, std::vector<int> *slots) {
    std::string reason;
    if (!read_existing_album(&reason)) {
        tool_error("%s: %s", command, reason.c_str());
        return false;
    }
    // Has to follow the read, since the sizes in album[] tell which slots are filled. Without all,
    // the list stays as given and may name empty slots.
    if (all) *slots = slots_with_pictures();
    return true;
}

bool number_option(const char *command, const Arguments &arguments, const char *name, long lowest,
                   long highest, long *value) {
    const std::string *text = arguments.option(name);
    if (text == nullptr) return true;
    // Nine digits at most keep the number below 1,000,000,000, which fits even a 32-bit long, so
    // atol cannot overflow. Signs and spaces are refused.
    if (!text->empty() && text->size() <= 9 &&
        text->find_first_not_of("0123456789") == std::string::npos) {
        long number = std::atol(text->c_str());
        if (number >= lowest && number <= highest) {
            *value = number;
            return true;
        }
    }
    tool_error("%s: --%s '%s': a whole number from %ld to %ld", command, name, text->c_str(),
               lowest, highest);
    return false;
}

bool scale_option(const char *command, const Arguments &arguments, int *scale) {
    // Stays 1 when the option is missing or bad, so *scale is set in either case.
    long value = 1;
    bool ok = number_option(command, arguments, "scale", 1, MAX_SCALE, &value);
    *scale = int(value);
    return ok;
}

bool palette_option(const char *command, const Arguments &arguments, Palette *palette,
                    int *status) {
    *palette = grey_palette();
    const std::string *text = arguments.option("palette");
    std::string reason;
    if (text == nullptr || find_palette(*text, palette, &reason)) return true;
    // The screen palette depends on a file being readable, so its failure counts as a failed run;
    // any other bad name is a usage error.
    tool_error("%s: %s", command, reason.c_str());
    *status = palette_is_screen(*text) ? EXIT_FAILED : EXIT_USAGE;
    return false;
}

bool dither_option(const char *command, const Arguments &arguments, Dither *dither) {
    *dither = Dither::refuse;
    // Without the option, or with an unknown mode, the result stays at refuse.
    const std::string *text = arguments.option("dither");
    if (text == nullptr) return true;
    if (*text == "none" || *text == "nearest")
        *dither = Dither::none;
    else if (*text == "ordered")
        *dither = Dither::ordered;
    else if (*text == "diffusion")
        *dither = Dither::diffusion;
    else {
        tool_error("%s: --dither '%s': none, nearest, ordered or diffusion", command,
                   text->c_str());
        return false;
    }
    return true;
}

bool output_file_option(const char *command, const Arguments &arguments, std::string *path,
                        int *status) {
    // A missing --out is a usage error, while later failures concern the disk or the terminal. On
    // success *status is left at EXIT_FAILED, so a caller must set its own before returning it.
    const std::string *text = arguments.option("out");
    *status = EXIT_USAGE;
    if (text == nullptr || text->empty()) {
        tool_error("%s: where to? --out FILE (see pixor-album --help)", command);
        return false;
    }
    *status = EXIT_FAILED;
    *path = *text;
    if (*path == "-") return take_standard_output(command);
    std::string directory = directory_of(*path);
    std::string reason, error;
    // The tests run from the directory to the file. In the second, success is the fault, and the
    // reason it gives for a file that does not exist yet is ignored.
    if (!is_directory(directory, &reason))
        tool_error("%s: cannot write %s: %s", command, path->c_str(), reason.c_str());
    else if (is_directory(*path, &reason))
        tool_error("%s: cannot write %s: a directory", command, path->c_str());
    else if (!may_write_file(directory, *path, &error))
        tool_error("%s: cannot write %s: %s", command, path->c_str(), error.c_str());
    else
        return true;
    return false;
}
