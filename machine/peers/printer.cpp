// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated Game Boy Printer (machine/peers/printer.h).
#include "machine/peers/printer.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "common/png_file.h"
#include "common/printer_job.h"
#include "machine/host/messages.h"
#include "machine/pc/cable.h"

namespace {

// The first answer byte of every packet, right or wrong in its checksum, unless the attached paper
// refuses to answer.
constexpr uint8_t ALIVE = 0x81;
// One row of 20 tiles at 16 bytes each, which prints as 8 lines.
constexpr int TILE_ROW_BYTES = 320;
// Enough for any test or script; a run that prints more keeps printing.
constexpr size_t KEPT_PACKETS = 65536;
constexpr size_t KEPT_SHEETS = 256;

// Where the next whole byte belongs. A packet passes through these in order, leaving out data when
// its length is zero; after two answer bytes the search for a sync pair starts again.
enum class Phase { sync_first, sync_second, header, data, checksum, answer };

// Everything below is touched by whichever thread writes the data register
// (the program's, or the device thread's link handler), under the lock.
std::mutex lock;
std::string output_name;
int prints = 0;
uint8_t last_register = 0;
uint8_t shift = 0;
int bit_count = 0;
// Atomic because printer_serial_out reads it without the lock.
std::atomic<bool> serial_out{false};
Phase phase = Phase::sync_first;
// Index within the header, checksum or answer, whichever is under way; each change to one of these
// phases must set it back to 0.
int position = 0;
uint8_t header[4];
uint16_t length = 0;
uint16_t sum = 0;
uint16_t checksum = 0;
std::vector<uint8_t> data;
uint8_t answer[2];
uint64_t skipped = 0;
uint64_t bytes_received = 0;
uint64_t packet_number = 0;
bool packet_kept = false;
PrinterJob job{JOB_LIMIT, {}, false};
std::vector<PrinterPacket> packets;
std::vector<PrinterSheet> sheets;
// Not owned; null when none is attached. Its methods are called with the lock held, so they must
// not call the functions below that take the lock.
PrinterPaper *paper = nullptr;

// Puts the number before the extension: "out/a.png" with 3 gives "out/a-3.png". A dot in a
// directory name or at the start of the file name is no extension, so "out.d/a" gives "out.d/a-3"
// and ".png" gives ".png-3".
std::string sheet_file_name(int number) {
    std::string name = output_name;
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        dot = name.size();
    return name.substr(0, dot) + "-" + std::to_string(number) + name.substr(dot);
}

bool write_sheet(const PrinterSheet &sheet, const std::string &name) {
    int height = int(sheet.shades.size()) / PRINTER_WIDTH;
    std::vector<uint8_t> grey(sheet.shades.size());
    // Shades 0 to 3 become 255, 170, 85 and 0: a higher shade is darker.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(255 - 85 * sheet.shades[i]);
    // The rows point into grey, which must stay alive and unresized until the file is written.
    std::vector<const uint8_t *> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[size_t(y)] = grey.data() + y * PRINTER_WIDTH;
    char values[4][8];
    std::snprintf(values[0], sizeof values[0], "%u", unsigned(sheet.sheets));
    std::snprintf(values[1], sizeof values[1], "0x%02X", unsigned(sheet.margins));
    std::snprintf(values[2], sizeof values[2], "0x%02X", unsigned(sheet.palette));
    std::snprintf(values[3], sizeof values[3], "0x%02X", unsigned(sheet.exposure));
    const PngText text[4] = {{"Sheets", values[0]},
                             {"Margins", values[1]},
                             {"Palette", values[2]},
                             {"Exposure", values[3]}};
    PngImage image;
    image.kind = PngKind::grey;
    image.width = PRINTER_WIDTH;
    image.height = height;
    image.rows = rows.data();
    image.texts = text;
    image.text_count = 4;
    std::string reason;
    if (write_png_file(name.c_str(), image, &reason)) return true;
    failure_line("printer: %s", reason.c_str());
    return false;
}

void print_job(PacketOutcome *print) {
    PrinterSheet sheet;
    sheet.tiles = std::move(print->print_tiles);
    sheet.sheets = print->sheets;
    sheet.margins = print->margins;
    sheet.palette = print->palette;
    sheet.exposure = print->exposure;
    const std::vector<uint8_t> &tiles = sheet.tiles;
    sheet.top_lines = (sheet.margins >> 4) * MARGIN_LINES;
    sheet.bottom_lines = (sheet.margins & 0x0F) * MARGIN_LINES;
    // A last row that is not full still takes 8 lines: 321 bytes give 2 rows, 16 lines, and the
    // bytes that are missing read as 0 below.
    sheet.picture_lines = int((tiles.size() + TILE_ROW_BYTES - 1) / TILE_ROW_BYTES) * 8;
    int lines = sheet.top_lines + sheet.picture_lines + sheet.bottom_lines;
    // Shade 0 is blank paper, so the margins need no drawing of their own.
    sheet.shades.assign(size_t(lines) * PRINTER_WIDTH, 0);
    for (int y = 0; y < sheet.picture_lines; ++y)
        for (int x = 0; x < PRINTER_WIDTH; ++x) {
            // Tiles run left to right, then down, with two bytes for each line of a tile: x 10, y
            // 9 is at 320 + 16 + 2 = 338.
            size_t at = size_t((y / 8) * TILE_ROW_BYTES + (x / 8) * 16 + (y % 8) * 2);
            uint8_t low = at < tiles.size() ? tiles[at] : 0;
            uint8_t high = at + 1 < tiles.size() ? tiles[at + 1] : 0;
            int bit = 7 - x % 8;
            // The first byte gives the low bit of the colour and the second the high bit; bit 7 is
            // the leftmost dot.
            int colour = ((low >> bit) & 1) | ((high >> bit) & 1) << 1;
            // The palette holds two bits for each colour, colour 0 lowest: 0xE4 maps every colour
            // to itself, while 0x1B would reverse them.
            sheet.shades[size_t(sheet.top_lines + y) * PRINTER_WIDTH + size_t(x)] =
                uint8_t((sheet.palette >> (2 * colour)) & 3);
        }
    if (paper != nullptr) paper->print(sheet);
    // Counted even when no file is written, so the number in a file name is the number of the
    // print since the reset.
    int number = ++prints;
    if (!output_name.empty()) {
        std::string name = sheet_file_name(number);
        if (lines == 0)
            message_line("printer: print %d is blank, no paper fed: %s not written", number,
                         name.c_str());
        else if (write_sheet(sheet, name))
            sheet.file = name;
    }
    if (sheets.size() < KEPT_SHEETS) sheets.push_back(std::move(sheet));
}

// Carries out a packet whose checksum has arrived; returns its status.
uint8_t carry_out() {
    uint8_t command = header[0];
    uint8_t status = 0;
    // A packet with a wrong checksum never reaches the job, so it can be sent again without its
    // data being taken twice.
    if (checksum != sum) {
        message_line("printer: packet %llu (command 0x%02X, %u data bytes): checksum "
                     "0x%04X received, the bytes add up to 0x%04X",
                     static_cast<unsigned long long>(packet_number), unsigned(command),
                     unsigned(length), unsigned(checksum), unsigned(sum));
        status |= STATUS_CHECKSUM_ERROR;
    } else {
        PacketOutcome outcome = printer_job_take(&job, command, header[1], data.data(), length);
        if (paper != nullptr && command == PRINTER_INITIALISE) paper->initialised();
        if (paper != nullptr && command == PRINTER_BREAK) paper->broken();
        if (outcome.printed) {
            print_job(&outcome);
            status |= STATUS_PRINTING;
        }
        if (outcome.print_too_short || outcome.unknown_command) status |= STATUS_PACKET_ERROR;
    }
    // These two tell how the job stands after this packet, and are reported for a refused packet
    // too.
    if (!job.tiles.empty()) status |= STATUS_UNPRINTED;
    if (job.full) status |= STATUS_FULL;
    return status;
}

void take_byte(uint8_t byte) {
    ++bytes_received;
    switch (phase) {
    case Phase::sync_first:
        if (byte == PACKET_SYNC_FIRST)
            phase = Phase::sync_second;
        else
            ++skipped;
        break;
    case Phase::sync_second:
        if (byte == PACKET_SYNC_SECOND) {
            if (skipped != 0)
                message_line("printer: %llu bytes before packet %llu were not part "
                             "of a packet",
                             static_cast<unsigned long long>(skipped),
                             static_cast<unsigned long long>(packet_number + 1));
            skipped = 0;
            ++packet_number;
            phase = Phase::header;
            position = 0;
            sum = 0;
            data.clear();
        } else {
            // A repeated 0x88 may still be the start of the sync pair.
            skipped += byte == PACKET_SYNC_FIRST ? 1 : 2;
            // In 0x88 0x88 0x33 the first byte counts as skipped and the second pairs with 0x33;
            // after any other byte both are lost and the search starts over.
            if (byte != PACKET_SYNC_FIRST) phase = Phase::sync_first;
        }
        break;
    case Phase::header:
        header[position++] = byte;
        // The sum covers header and data but not the sync pair, and wraps at 16 bits.
        sum = uint16_t(sum + byte);
        if (position == 4) {
            // Low byte first: 0x80 0x02 is 640. A zero length must go straight to the checksum, as
            // the data phase ends only after taking a byte.
            length = uint16_t(header[2] | header[3] << 8);
            phase = length != 0 ? Phase::data : Phase::checksum;
            position = 0;
        }
        break;
    case Phase::data:
        data.push_back(byte);
        sum = uint16_t(sum + byte);
        if (data.size() == length) phase = Phase::checksum;
        break;
    case Phase::checksum:
        // The low byte comes first; the packet is carried out when the high byte arrives.
        if (position++ == 0) {
            checksum = byte;
            break;
        }
        checksum = uint16_t(checksum | byte << 8);
        answer[0] = ALIVE;
        answer[1] = carry_out();
        // The paper may change the status byte or, by returning false, silence both answer bytes.
        // The packet has been carried out by then either way.
        if (paper != nullptr && !paper->answer(answer[1], &answer[1])) answer[0] = answer[1] = 0;
        packet_kept = packets.size() < KEPT_PACKETS;
        if (packet_kept)
            packets.push_back({header[0], header[1], length, checksum, sum, answer[1], {0, 0}, 0});
        phase = Phase::answer;
        position = 0;
        break;
    case Phase::answer:
        // Once the log is full, the last entry belongs to an earlier packet and must not be
        // touched.
        if (packet_kept) {
            packets.back().after_checksum[position] = byte;
            packets.back().after_count = position + 1;
        }
        if (++position == 2) phase = Phase::sync_first;
        break;
    }
}

} // namespace

// Starts a new session with an empty job and log; an attached paper stays attached. An empty
// output name means that no files are written.
void printer_reset(const std::string &output) {
    std::lock_guard<std::mutex> guard(lock);
    output_name = output;
    prints = 0;
    last_register = 0;
    shift = 0;
    bit_count = 0;
    serial_out = false;
    phase = Phase::sync_first;
    position = 0;
    skipped = 0;
    bytes_received = 0;
    packet_number = 0;
    packet_kept = false;
    job.tiles.clear();
    job.full = false;
    data.clear();
    packets.clear();
    sheets.clear();
}

// Turns writes to the data register into link bits: pin 4 is the clock, pin 5 the data. A falling
// clock puts out the next answer bit and a rising one takes a bit in; a write that leaves the
// clock as it was only updates the remembered level.
void printer_data_register(uint8_t value) {
    std::lock_guard<std::mutex> guard(lock);
    bool rising = (value & LPT_DATA_PIN4) && !(last_register & LPT_DATA_PIN4);
    bool falling = !(value & LPT_DATA_PIN4) && (last_register & LPT_DATA_PIN4);
    last_register = value;
    // bit_count is the number of bits already taken of this byte, so the first falling edge gives
    // bit 7. The answer is ready in time because it is made at the rising edge that completes the
    // checksum.
    if (falling) serial_out = phase == Phase::answer && ((answer[position] >> (7 - bit_count)) & 1);
    if (!rising) return;
    shift = uint8_t(shift << 1 | ((value & LPT_DATA_PIN5) ? 1 : 0));
    if (++bit_count < 8) return;
    bit_count = 0;
    take_byte(shift);
}

// Null detaches. Since the paper is only called under the lock, no call into the old one is still
// running when this returns.
void printer_attach_paper(PrinterPaper *new_paper) {
    std::lock_guard<std::mutex> guard(lock);
    paper = new_paper;
}

// Takes no lock, so reading the line does not wait while a sheet is being drawn or written.
bool printer_serial_out() {
    return serial_out.load();
}

// Every caller gets the same object, which must not be deleted; it has no state of its own.
PortAttachment *printer_attachment() {
    struct Pins : PortAttachment {
        void data_written(uint8_t value) override { printer_data_register(value); }
        bool drives_serial_in() const override { return printer_serial_out(); }
    };
    static Pins pins;
    return &pins;
}

// A copy made under the lock, so it stays valid while more packets arrive.
std::vector<PrinterPacket> printer_packets() {
    std::lock_guard<std::mutex> guard(lock);
    return packets;
}

std::vector<PrinterSheet> printer_sheets() {
    std::lock_guard<std::mutex> guard(lock);
    return sheets;
}

uint64_t printer_bytes_received() {
    std::lock_guard<std::mutex> guard(lock);
    return bytes_received;
}
