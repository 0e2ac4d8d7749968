// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album capture: the pictures a link session printed, from a file or
// live from a board's serial device, each written once its print is done.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "album/tool.h"
#include "app/state.h"
#include "common/capture.h"
#include "common/capture_input.h"
#include "common/counted.h"
#include "common/file_system.h"
#include "common/printer_packet.h"
#include "common/serial_device.h"

namespace {

// Games that send the palette byte 0 mean the usual one, not blank paper.
constexpr uint8_t USUAL_PALETTE = 0xE4;
// A picture is no taller than this once enlarged: the print that would make
// it taller begins another, so that every write of one is bounded, whatever
// the scale.
constexpr int SHEET_HEIGHT_LIMIT = 32768;
constexpr size_t READ_PIECE = 64 * 1024;
// How often a wait for input looks at signals and the idle time.
constexpr int LOOK_MS = 100;
// Live, the picture under way is written again once no print has come for
// this long.
constexpr uint64_t SETTLE_NS = 200'000'000;
// Live, how long storing a slot waits while another program writes the
// album (the board is not read meanwhile).
constexpr int LIVE_LOCK_WAIT_MS = 200;
// The status line is redrawn at most this often.
constexpr uint64_t STATUS_EVERY_NS = 100'000'000;
constexpr long IDLE_LIMIT = 7 * 24 * 3600;
// A data packet's band, 160 x 16: two tile rows.
constexpr size_t BAND_BYTES = 2 * TILE_ROW_BYTES;

// A stretch of paper: one or more prints, with or without their feeds.
struct Sheet {
    Picture picture;
    std::vector<int> prints; // from 1
    std::string margins, palettes;
    bool partial = false;           // a print cut off before its print packet
    std::vector<uint8_t> exposures; // each line's print's
};

void add_lines(Picture *picture, int lines, const uint8_t *shades) {
    size_t start = picture->shades.size();
    picture->shades.resize(start + size_t(lines) * PICTURE_WIDTH, 0);
    if (shades != nullptr)
        std::memcpy(&picture->shades[start], shades, size_t(lines) * PICTURE_WIDTH);
    picture->lines += lines;
}

// The print's picture as the paper shows it: every tile row received (the
// last one filled up with colour 0), colours through the palette byte.
Picture printed(const CapturePrint &print) {
    int tile_rows = int((print.tiles.size() + TILE_ROW_BYTES - 1) / TILE_ROW_BYTES);
    std::memset(outdata, 0, size_t(tile_rows) * TILE_ROW_BYTES);
    if (!print.tiles.empty()) std::memcpy(outdata, print.tiles.data(), print.tiles.size());
    Picture picture = picture_from_outdata(tile_rows * TILE_LINES);
    uint8_t palette = print.palette != 0 ? print.palette : USUAL_PALETTE;
    for (uint8_t &shade : picture.shades) shade = uint8_t((palette >> (2 * shade)) & 3);
    return picture;
}

std::string hex_byte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", unsigned(value));
    return text;
}

// One sheet for the session, margins as blank paper; or with split a sheet
// for each stretch between feeds, the feeds left out.
// The file name without its directory and last extension, and its directory.
void split_path(const std::string &path, std::string *directory, std::string *base) {
    size_t start = file_name_start(path);
    *directory = path.substr(0, start);
    *base = path.substr(start);
    size_t dot = base->rfind('.');
    if (dot != std::string::npos && dot != 0) base->erase(dot);
}

uint64_t now_ns() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Prints become sheets: one for the session, margins as blank paper; or
// with split one for each stretch between feeds, the feeds left out. Told
// of a sheet each time a print adds to it, and once it is complete.
class SheetMaker {
  public:
    std::function<void(const Sheet &)> changed, completed;

    SheetMaker(bool split, int scale) : split(split), line_limit(SHEET_HEIGHT_LIMIT / scale) {}

    void add(const CapturePrint &print) {
        int number = ++prints;
        int top = (print.margins >> 4) * MARGIN_LINES,
            bottom = (print.margins & 0x0F) * MARGIN_LINES;
        Picture picture = printed(print);
        if (split && top != 0) complete();
        if (sheet.picture.lines + picture.lines + (split ? 0 : top + bottom) > line_limit)
            complete();
        if (!split) add_lines(&sheet.picture, top, nullptr);
        add_lines(&sheet.picture, picture.lines, picture.shades.data());
        if (!split) add_lines(&sheet.picture, bottom, nullptr);
        sheet.exposures.resize(size_t(sheet.picture.lines), print.exposure);
        sheet.prints.push_back(number);
        std::string space = sheet.margins.empty() ? "" : " ";
        sheet.margins += space + hex_byte(print.margins);
        sheet.palettes += space + hex_byte(print.palette);
        if (split && bottom != 0)
            complete();
        else if (sheet.picture.lines != 0 && changed)
            changed(sheet);
    }

    // A print that never came: a sheet of its own, marked.
    void add_partial(const std::vector<uint8_t> &tiles) {
        complete();
        CapturePrint print{tiles, 1, 0, USUAL_PALETTE, 0, 0};
        add(print);
        sheet.partial = true;
        complete();
    }

    // The sheet under way is complete.
    void complete() {
        if (sheet.picture.lines == 0) return;
        if (completed) completed(sheet);
        sheet = Sheet();
    }

  private:
    bool split;
    int line_limit;
    int prints = 0;
    Sheet sheet;
};

// What the reader finds, for the command.
class CommandSink : public CaptureSink {
  public:
    SheetMaker *sheets = nullptr;
    std::string path;
    bool report = true;
    CaptureProblemLines problems;
    int packets = 0;
    uint64_t last_packet = 0;

    void packet(int, const uint8_t *, size_t) override {
        ++packets;
        last_packet = now_ns();
    }
    void print(const CapturePrint &print) override { sheets->add(print); }
    void problem(int line, const std::string &text, bool) override {
        if (!report || !problems.shown()) return;
        clear_status();
        tool_error("capture: %s:%d: %s", path.c_str(), line, text.c_str());
    }
    // The count of the problems not shown, once.
    void say_rest() {
        std::string rest = problems.rest(path);
        if (!rest.empty() && report) {
            clear_status();
            tool_error("capture: %s", rest.c_str());
        }
        problems = CaptureProblemLines();
    }

    // The status line on a terminal: packets and bands so far.
    bool status_shown = false;
    uint64_t status_at = 0;
    std::string status_text;
    void show_status(const CaptureReader &reader) {
        if (!is_terminal(stderr)) return;
        uint64_t now = now_ns();
        if (now - status_at < STATUS_EVERY_NS) return;
        status_at = now;
        char text[96];
        std::snprintf(text, sizeof text, "capture: %s, %s of this print",
                      counted(packets, "packet").c_str(),
                      counted(long(reader.unprinted().size() / BAND_BYTES), "band").c_str());
        if (status_shown && status_text == text) return;
        status_text = text;
        std::fprintf(stderr, "\r%s\033[K", text);
        status_shown = true;
    }
    void clear_status() {
        if (status_shown) std::fprintf(stderr, "\r\033[K");
        status_shown = false;
    }
};

// Where the pictures go: PNG files, or album slots from the first on.
// Live, the picture under way is written again once prints pause, rather
// than at every print: a burst of prints costs one write of each picture.
struct Output {
    bool to_album = false;
    int first_slot = 0;
    const Arguments *arguments = nullptr; // its --replace
    bool live = false;                    // each slot stored under a lock of its own
    int scale = 1;
    std::string directory, base, source;
    bool game = true;
    Palette palette;
    Look look;
    int total = 0; // pictures in all, when known beforehand
    int written = 0;
    bool failed = false;
    bool stopped = false; // from a file: a slot could not be stored, no more
    bool used_slot[ALBUM_SLOTS] = {};
    CommandSink *sink = nullptr;

    // The picture under way: its number, what of it was written last.
    int under_way = 0;
    const Sheet *changed_sheet = nullptr; // changed since it was written
    size_t prints_written = 0;
    uint64_t last_print = 0;
    std::string beside;      // the PNG it was written as instead of its slot
    bool may_import = false; // the slot it could not take may take it later

    std::string name(int number) const {
        return directory + base + "-" + std::to_string(number) + ".png";
    }

    // A print added to picture `number`, which goes on.
    void changed(const Sheet &sheet, int number) {
        if (under_way != number) forget_under_way(number);
        changed_sheet = &sheet;
        last_print = now_ns();
    }

    // Between reads: the picture under way once prints have paused.
    void settle() {
        if (changed_sheet != nullptr && now_ns() - last_print >= SETTLE_NS) write_under_way();
    }

    // Picture `number` is complete: written, unless it was already as it
    // is, and said.
    void complete(const Sheet &sheet, int number) {
        if (stopped) return;
        if (under_way != number) forget_under_way(number);
        // A partial one is marked so only once complete.
        bool as_written =
            changed_sheet == nullptr && prints_written == sheet.prints.size() && !sheet.partial;
        std::string prints = numbers_text(sheet.prints);
        std::string partial = sheet.partial ? " (partial: its print packet never came)" : "";
        std::string reason;
        if (to_album) {
            int slot = first_slot + number - 1;
            bool stored = as_written;
            if (!stored) {
                sink->clear_status();
                stored = store(sheet, number, true);
            }
            if (!stored) {
                if (!live) {
                    failed = stopped = true;
                    return;
                }
                put_beside(sheet, number, true);
                forget_under_way(0);
                return;
            }
            if (!beside.empty()) std::remove(beside.c_str()); // stored after all
            tool_note("slot %d: %d lines, print %s%s", slot, sheet.picture.lines, prints.c_str(),
                      partial.c_str());
        } else {
            std::string file = name(number);
            if (!as_written && !write_png(sheet, number, file, &reason)) {
                sink->clear_status();
                tool_error("capture: %s", reason.c_str());
                failed = true;
                forget_under_way(0);
                return;
            }
            sink->clear_status();
            tool_note("%s: %d lines, print %s%s", file.c_str(), sheet.picture.lines, prints.c_str(),
                      partial.c_str());
        }
        ++written;
        forget_under_way(0);
        std::fflush(stdout);
    }

  private:
    void forget_under_way(int number) {
        under_way = number;
        changed_sheet = nullptr;
        prints_written = 0;
        beside.clear();
    }

    // Picture under way as it is now; nothing is said (its completion says
    // what became of it).
    void write_under_way() {
        const Sheet &sheet = *changed_sheet;
        changed_sheet = nullptr;
        std::string reason;
        bool done;
        if (to_album) {
            done = store(sheet, under_way, false);
            if (!done) {
                put_beside(sheet, under_way, false);
            } else if (!beside.empty()) {
                std::remove(beside.c_str());
                beside.clear();
            }
        } else {
            done = write_png(sheet, under_way, name(under_way), &reason);
        }
        // Unless done, it is written again, and said, once complete.
        prints_written = done ? sheet.prints.size() : 0;
    }

    // The sheet into its slot; when it cannot be, false, and with `say` the
    // line saying why.
    bool store(const Sheet &sheet, int number, bool say) {
        int slot = first_slot + number - 1;
        may_import = false;
        if (slot >= ALBUM_SLOTS) {
            if (say)
                tool_error("capture: picture %d not stored: the album ends at slot %d", number,
                           ALBUM_SLOTS - 1);
            return false;
        }
        if (sheet.picture.lines > OUTDATA_SIZE / TILE_ROW_BYTES * TILE_LINES) {
            if (say)
                tool_error("capture: picture %d has %d lines, more than a slot holds (try --split)",
                           number, sheet.picture.lines);
            return false;
        }
        // Live, each slot is stored under the album's lock of its own, so
        // that PIXOR may save meanwhile; the album is read again under it.
        // The wait for it is short: the board's bytes are not read meanwhile.
        std::string reason;
        AlbumChange change;
        if (live && !change.begin(&reason, LIVE_LOCK_WAIT_MS)) {
            if (say) tool_error("capture: slot %d unchanged: %s", slot, reason.c_str());
            may_import = true;
            return false;
        }
        if (!used_slot[slot] &&
            (say ? !may_store("capture", slot, *arguments) : slot_taken(slot, *arguments)))
            return false;
        if (!store_picture(slot, sheet.picture, &reason)) {
            if (say) tool_error("capture: slot %d unchanged: %s", slot, reason.c_str());
            may_import = true;
            return false;
        }
        used_slot[slot] = true;
        return true;
    }

    // A live picture that its slot cannot take, as a PNG in the album's
    // directory; with `say`, the line naming it.
    void put_beside(const Sheet &sheet, int number, bool say) {
        std::string file = base + "-" + std::to_string(number) + ".png", reason;
        bool put = write_png(sheet, number, file, &reason);
        if (put) beside = file;
        if (!say) return;
        failed = true;
        int slot = first_slot + number - 1;
        // Into its slot later, over what of it the slot got meanwhile.
        std::string replace = slot < ALBUM_SLOTS && used_slot[slot] ? " --replace" : "";
        if (!put)
            tool_error("capture: picture %d is lost: %s", number, reason.c_str());
        else if (may_import)
            tool_error("capture: picture %d written to %s instead (pixor-album import %s %d%s "
                       "stores it)",
                       number, file.c_str(), file.c_str(), slot, replace.c_str());
        else
            tool_error("capture: picture %d written to %s instead", number, file.c_str());
    }

    bool write_png(const Sheet &sheet, int number, const std::string &file, std::string *reason) {
        std::string prints = numbers_text(sheet.prints);
        std::string title =
            base + " " + std::to_string(number) + (total > 0 ? " of " + std::to_string(total) : "");
        std::vector<PngText> texts = {{"Title", title.c_str()},
                                      {"Source", source.c_str()},
                                      {"Prints", prints.c_str()},
                                      {"Margins", sheet.margins.c_str()},
                                      {"Palettes", sheet.palettes.c_str()},
                                      {"Colours", game ? "game" : palette.name.c_str()},
                                      {"Software", "pixor-album"}};
        if (sheet.partial) texts.push_back({"Comment", "partial: its print packet never came"});
        Look printed = look;
        printed.line_exposures = sheet.exposures;
        return write_picture_png(file, sheet.picture, palette, scale, texts, reason, printed);
    }
};

// Reads the device (fd) or the input to its end (or the device's going
// away) into the reader; live, also until a signal or `idle_ns` without a
// packet, the picture under way written between reads once prints pause.
enum class Ending { end, signal, idle };
Ending read_all(int fd, CaptureInput *input, Output *live, uint64_t idle_ns, CaptureReader *reader,
                CommandSink *sink) {
    std::vector<char> piece(READ_PIECE);
    sink->last_packet = now_ns();
    for (;;) {
        if (ending_signal() != 0) return Ending::signal;
        if (live && idle_ns != 0 && now_ns() - sink->last_packet >= idle_ns) return Ending::idle;
        long got = 0;
        if (input == nullptr) {
            got = serial_read(fd, piece.data(), piece.size(), LOOK_MS);
            if (got == SERIAL_GONE) return Ending::end;
        } else if (!live || input->wait(LOOK_MS)) {
            std::string error;
            long count = input->read(piece.data(), piece.size(), &error);
            if (count == 0) return Ending::end;
            if (count == CAPTURE_INPUT_FAILED) {
                sink->clear_status();
                tool_error("capture: cannot read %s: %s", sink->path.c_str(), error.c_str());
                return Ending::end;
            }
            got = count < 0 ? 0 : count;
        }
        // Line by line, so that a signal is looked at between two prints.
        for (long at = 0; at < got;) {
            if (at != 0 && ending_signal() != 0) return Ending::signal;
            const void *end = std::memchr(piece.data() + at, '\n', size_t(got - at));
            long next = end != nullptr ? static_cast<const char *>(end) - piece.data() + 1 : got;
            reader->feed(piece.data() + at, size_t(next - at));
            at = next;
        }
        if (live) {
            live->settle();
            sink->show_status(*reader);
        }
    }
}

std::string start_time_name() {
    time_t now = time(nullptr);
    char text[32];
    // The command has one thread: localtime's own buffer serves.
    std::strftime(text, sizeof text, "capture-%Y%m%d-%H%M%S", std::localtime(&now));
    return text;
}

} // namespace

int command_capture(const Arguments &arguments) {
    if (arguments.words.size() != 1) {
        tool_error("capture: FILE or DEVICE (see pixor-album --help)");
        return EXIT_USAGE;
    }
    const std::string &path = arguments.words[0];
    Output output;
    output.source = path;
    bool split = arguments.option("split") != nullptr;
    output.arguments = &arguments;
    output.palette = grey_palette();
    std::string reason;
    const std::string *palette_text = arguments.option("palette");
    output.game = palette_text == nullptr || same_name(*palette_text, "game");
    if (!output.game && !find_palette(*palette_text, &output.palette, &reason)) {
        tool_error("capture: %s", reason.c_str());
        return palette_is_screen(*palette_text) ? EXIT_FAILED : EXIT_USAGE;
    }
    if (!scale_option("capture", arguments, &output.scale) ||
        !look_option("capture", arguments, &output.palette, &output.scale, &output.look))
        return EXIT_USAGE;
    long idle_seconds = 0, baud = SERIAL_DEFAULT_BAUD;
    if (!number_option("capture", arguments, "idle", 1, IDLE_LIMIT, &idle_seconds) ||
        !number_option("capture", arguments, "baud", 50, 4'000'000, &baud))
        return EXIT_USAGE;
    if (const std::string *text = arguments.option("to-album")) {
        output.to_album = true;
        if (!parse_slot(*text, &output.first_slot)) {
            tool_error("capture: --to-album '%s' is not a slot (0-39)", text->c_str());
            return EXIT_USAGE;
        }
        if (arguments.option("paper") != nullptr || arguments.option("look") != nullptr) {
            tool_error("capture: --to-album stores shades: no --paper or --look with it");
            return EXIT_USAGE;
        }
        if (!output.game || arguments.option("out") != nullptr ||
            arguments.option("scale") != nullptr) {
            tool_error("capture: --to-album stores shades: no --palette, --scale or --out with it");
            return EXIT_USAGE;
        }
    }
    bool device = path != "-" && serial_device_path(path);
    split_path(path, &output.directory, &output.base);
    // Standard input's pictures are capture-1.png, ... here.
    if (path == "-") output.base = "capture";
    if (device) {
        output.directory.clear();
        output.base = start_time_name();
    }
    if (const std::string *text = arguments.option("out")) {
        if (!ensure_out_directory(*text, &reason)) {
            tool_error("capture: --out %s", reason.c_str());
            return EXIT_FAILED;
        }
        output.directory = *text + "/";
    }
    if (output.to_album) {
        if (!read_album(&reason)) {
            tool_error("capture: %s", reason.c_str());
            return EXIT_FAILED;
        }
        if (!may_store("capture", output.first_slot, arguments)) return EXIT_FAILED;
    }

    catch_ending_signals();
    int fd = -1;
    CaptureInput input;
    if (device) {
        fd = serial_open(path, uint32_t(baud), &reason);
        if (fd < 0) {
            tool_error("capture: %s", reason.c_str());
            return EXIT_FAILED;
        }
    } else if (!input.open(path, false, &reason) && ending_signal() == 0) {
        tool_error("capture: cannot read %s: %s", path.c_str(), reason.c_str());
        return EXIT_FAILED;
    }
    // Opened, or its opening ended by a signal.
    bool opened = device || input.is_open();
    bool regular = input.regular();
    bool live = !regular;
    output.live = live;
    // What a live capture cannot store goes beside the album under a name
    // of this run's own, never over an earlier run's pictures.
    if (live && output.to_album) output.base = start_time_name();
    CommandSink sink;
    sink.path = path;
    // A file's slots are all written under one hold of the album's lock.
    AlbumChange change;

    // A file is read twice: first to know its pictures, so that nothing is
    // written unless all of them can be, and to say what is wrong in it.
    if (regular) {
        SheetMaker counting(split, output.scale);
        int count = 0, too_long = 0;
        counting.completed = [&](const Sheet &sheet) {
            ++count;
            if (too_long == 0 && sheet.picture.lines > OUTDATA_SIZE / TILE_ROW_BYTES * TILE_LINES)
                too_long = count;
        };
        sink.sheets = &counting;
        CaptureReader reader(&sink);
        read_all(-1, &input, nullptr, 0, &reader, &sink);
        reader.finish();
        reader.report_unprinted();
        sink.say_rest();
        counting.complete();
        if (ending_signal() != 0) end_by_signal();
        if (count == 0) {
            tool_error("capture: %s: nothing was printed", path.c_str());
            return EXIT_FAILED;
        }
        if (output.to_album) {
            bool fits = output.first_slot + count <= ALBUM_SLOTS;
            if (!fits)
                tool_error("capture: %s from slot %d on: the album ends at slot %d",
                           counted(count, "picture").c_str(), output.first_slot, ALBUM_SLOTS - 1);
            else if (too_long != 0)
                tool_error("capture: picture %d has more lines than a slot holds (try --split)",
                           too_long);
            if (fits && too_long == 0 && !change.begin(&reason)) {
                tool_error("capture: %s", reason.c_str());
                fits = false;
            }
            for (int n = 0; n < count && fits && too_long == 0; ++n)
                fits = may_store("capture", output.first_slot + n, arguments);
            if (!fits || too_long != 0) return EXIT_FAILED;
        }
        output.total = count;
        input.rewind();
        sink.report = false;
        sink.packets = 0;
    }

    SheetMaker sheets(split, output.scale);
    int number = 1;
    output.sink = &sink;
    sheets.completed = [&](const Sheet &sheet) { output.complete(sheet, number++); };
    // Live, the picture under way is written as prints add to it, so that
    // an unplug or a kill loses nothing that was printed.
    if (live) sheets.changed = [&](const Sheet &sheet) { output.changed(sheet, number); };
    sink.sheets = &sheets;
    CaptureReader reader(&sink);
    Ending ending = Ending::signal;
    if (opened)
        ending = read_all(fd, device ? nullptr : &input, live ? &output : nullptr,
                          uint64_t(idle_seconds) * 1'000'000'000, &reader, &sink);
    if (device) serial_close(fd);
    input.close();
    reader.finish();
    sheets.complete();
    // Cut off in the middle of a print: what came of it is kept.
    if (live && !reader.unprinted().empty()) sheets.add_partial(reader.unprinted());
    sink.say_rest();
    sink.clear_status();
    if (ending == Ending::idle && live)
        tool_error("capture: no packet for %ld s: done", idle_seconds);
    if (output.written == 0 && !output.failed && opened) {
        tool_error("capture: %s: nothing was printed", path.c_str());
        output.failed = true;
    }
    if (ending == Ending::signal) {
        std::fflush(stdout);
        end_by_signal();
    }
    return output.failed ? EXIT_FAILED : EXIT_DONE;
}
