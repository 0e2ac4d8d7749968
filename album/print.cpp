// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album print: a picture on a real Game Boy Printer through a USB
// printer interface board.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "album/tool.h"
#include "app/state.h"
#include "common/file_system.h"
#include "common/printer_board.h"
#include "common/serial_device.h"
#include "common/serial_port.h"
#include "common/shown_text.h"

namespace {

// As PRINT's sliders start: no margins, exposure 32 (the printer gets
// twice it), and the palette byte PRINT sends.
constexpr long START_EXPOSURE = 32;
constexpr uint8_t PRINT_PALETTE = 0xE4;
// The largest value that fits in four bits, as the two margins share one byte.
constexpr long MARGIN_MAX = 15;
// Doubled for the printer this is 126, which still fits in a byte.
constexpr long EXPOSURE_MAX = 63;
constexpr long BAUD_MAX = 4'000'000;

// A margin, 0-15 in decimal digits.
bool parse_margin(const std::string &text, long *margin) {
    // At most two digits get through, so atol cannot overflow. A leading zero is allowed: "07" is
    // 7.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != text.npos)
        return false;
    *margin = std::atol(text.c_str());
    return *margin <= MARGIN_MAX;
}

// The top margin goes into the high four bits: "2,3" gives 2 x 16 + 3 = 0x23. A second comma ends
// up in the bottom part and is refused there as no digit. margins is written only on success.
bool parse_margins(const std::string &text, uint8_t *margins) {
    size_t comma = text.find(',');
    long top, bottom;
    if (comma == std::string::npos || !parse_margin(text.substr(0, comma), &top) ||
        !parse_margin(text.substr(comma + 1), &bottom))
        return false;
    *margins = uint8_t(top << 4 | bottom);
    return true;
}

// 0xNN, or a decimal 0-255.
bool parse_byte(const std::string &text, uint8_t *value) {
    // A bare "0x" is too short to count as hexadecimal, so it is tried as decimal and fails on the
    // x.
    bool hex = text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0);
    const char *digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
    std::string number = hex ? text.substr(2) : text;
    // Two hexadecimal digits cannot exceed 255, but three decimal ones reach 999, hence the check
    // after the conversion.
    if (number.empty() || number.size() > (hex ? 2u : 3u) ||
        number.find_first_not_of(digits) != number.npos)
        return false;
    long parsed = std::strtol(number.c_str(), nullptr, hex ? 16 : 10);
    if (parsed > 255) return false;
    *value = uint8_t(parsed);
    return true;
}

// The picture's tiles: an album slot's whole tile rows, or a PNG's as
// import takes it. False after a line saying why.
bool picture_tiles(const std::string &what, Dither dither, std::vector<uint8_t> *tiles) {
    // Whatever parse_slot accepts is a slot, even if a file has that name; any other text is taken
    // as the path of a PNG.
    int slot;
    Picture picture;
    std::string reason;
    if (!parse_slot(what, &slot)) {
        if (!read_png_picture(what, dither, &picture, &reason)) {
            tool_error("print: %s", reason.c_str());
            return false;
        }
    } else {
        if (!read_existing_album(&reason)) {
            tool_error("print: %s", reason.c_str());
            return false;
        }
        if (album[slot].name[0] == '\0' || album[slot].size == 0) {
            tool_error("print: slot %d is empty", slot);
            return false;
        }
        bool whole;
        if (!read_slot_picture("print", slot, &picture, &whole)) return false;
    }
    // A slot's picture takes this way too, so both sources end as whole tile rows, the last one
    // filled up with shade 0.
    picture_to_outdata(picture);
    // picture_size was just set by picture_to_outdata. The copy frees the caller from the shared
    // buffer, which the next picture overwrites.
    tiles->assign(outdata, outdata + picture_size);
    return true;
}

} // namespace

// The options are checked and the tiles made before the serial port is opened, so a wrong option
// or an unreadable picture never reaches the board.
int command_print(const Arguments &arguments) {
    if (arguments.words.size() != 1) {
        tool_error("print: SLOT|FILE.png --board DEVICE (see pixor-album --help)");
        return EXIT_USAGE;
    }
    const std::string *device = arguments.option("board");
    if (device == nullptr || device->empty()) {
        tool_error("print: --board DEVICE: the board's serial device (%s)", SERIAL_DEVICES_HINT);
        return EXIT_USAGE;
    }
    // These defaults stay in place when an option is not given, because the parsers below write
    // only what they are handed.
    uint8_t margins = 0, palette = PRINT_PALETTE;
    long exposure = START_EXPOSURE, baud = BOARD_BAUD;
    if (const std::string *text = arguments.option("margins"))
        if (!parse_margins(*text, &margins)) {
            tool_error("print: --margins '%s': TOP,BOTTOM, each 0-15", text->c_str());
            return EXIT_USAGE;
        }
    if (const std::string *text = arguments.option("palette"))
        if (!parse_byte(*text, &palette)) {
            tool_error("print: --palette '%s': a byte, 0x00-0xFF", text->c_str());
            return EXIT_USAGE;
        }
    Dither dither;
    if (!number_option("print", arguments, "exposure", 0, EXPOSURE_MAX, &exposure) ||
        !number_option("print", arguments, "baud", 1, BAUD_MAX, &baud) ||
        !dither_option("print", arguments, &dither))
        return EXIT_USAGE;
    std::vector<uint8_t> tiles;
    if (!picture_tiles(arguments.words[0], dither, &tiles)) return EXIT_FAILED;
    std::string reason;
    std::vector<BoardPrint> prints = board_prints(tiles, margins, palette, uint8_t(exposure * 2));

    // Set up before the port is opened, so that a signal during the print is noted and the print
    // can stop in order, with the port closed.
    catch_ending_signals();
    SerialPort port(*device, uint32_t(baud));
    if (!port.open(&reason)) {
        tool_error("print: %s", reason.c_str());
        return EXIT_FAILED;
    }
    PrinterBoard board(board_link(port));
    // The board's notes; its errors come as the reason the print stopped.
    board.on_line = [device](const std::string &line) {
        // Only notes are shown here; showing errors as well would print them twice, since the
        // final line gives the reason.
        if (board_line(line).says == BoardSays::note)
            tool_error("%s: %s", device->c_str(), shown_line(line).c_str());
    };
    // Called after on_line is set, so that no line is handled without it.
    board.opened();
    bool terminal = is_terminal(stdout);
    int sent = 0, bands = 0;
    // The total over all prints, needed below to tell a stop after the last band from one in the
    // middle.
    for (const BoardPrint &print : prints) bands += print.band_count();
    // sent is kept up to date even when no progress is shown, for the message after a stop. The
    // progress line returns to its own start and has no newline, so it must be flushed to appear.
    auto band_done = [&](int done, int total) {
        sent = done;
        if (terminal) std::printf("\rband %d of %d\033[K", done, total);
        std::fflush(stdout);
    };
    BoardOutcome outcome = board.print(
        prints, band_done, [] { return ending_signal() != 0; }, &reason);
    // Wipes the progress line so that the closing message starts on an empty one.
    if (terminal) std::printf("\r\033[K");
    if (outcome == BoardOutcome::printed) {
        std::printf("printed\n");
        return EXIT_DONE;
    }
    if (outcome == BoardOutcome::stopped) {
        if (sent == bands)
            tool_error("print: stopped after all %d bands: the board finishes the print by itself",
                       bands);
        else
            tool_error("print: stopped after band %d of %d: the rest was not sent", sent, bands);
        // Closed by hand, because a process ended by a signal does not run the destructor that
        // would otherwise follow.
        port.close();
        end_by_signal();
    }
    // Both hints can be added to the one reason; they go before the final message, which prints
    // it.
    if (board.capture_board()) reason += " (pixor-album capture " + *device + " reads it)";
    if (board.noisy_board())
        reason += " (this end is at " + std::to_string(baud) + " baud: --baud N sets another)";
    tool_error("print: %s: %s", device->c_str(), reason.c_str());
    return EXIT_FAILED;
}
