// SPDX-License-Identifier: GPL-3.0-or-later
// A Game Boy Printer on the cable, beside the Game Boy: the second device
// of the parallel port, on other pins.
//
// Pin 4 (data register bit 2) is its clock in, pin 5 (bit 3) its serial
// in; its serial out drives pin 12 (status bit 5) together with the Game
// Boy's. It takes a bit at every rising clock edge, most significant bit
// first, and bytes are framed by counting bits from boot. At every falling
// edge it puts the next bit of its answer on pin 12, so that the sender
// reads it at the rising edge that follows.
//
// Packets as common/printer_packet.h lays them out; after the checksum it
// answers 0x81 and its status. Status bits answered:
//   0x01 the packet's checksum is wrong (its command is not carried out)
//   0x02 printing: the packet started a print
//   0x04 the job memory is full (JOB_LIMIT bytes; more data is dropped)
//   0x08 tile data received and not yet printed
//   0x10 unknown command, or a print packet without its 4 data bytes
// With real paper behind it (PrinterPaper below), the paper has the last
// word on the status, and may say that no printer answers at all.
//
// A print renders the job's tiles, 20 to a tile row, as a sheet 160 pixels
// wide: the top margin, the picture (every tile row received), the bottom
// margin, each margin unit MARGIN_LINES lines of blank paper. Colour c
// prints as shade (palette >> 2c) & 3, 0 white to 3 black. The exposure
// and the sheet count are noted, not applied. The job is then forgotten.
//
// Every packet with a wrong checksum is reported on the error stream.
// The machine's backend, tests and benchmarks use this header; the program
// only writes the data register.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/printer_packet.h"
#include "machine/pc/cable.h"

constexpr int PRINTER_WIDTH = 160;
constexpr size_t JOB_LIMIT = 65536;

// A packet as the printer took it.
struct PrinterPacket {
    uint8_t command;
    uint8_t compression;
    uint16_t length;
    uint16_t checksum; // as received
    uint16_t sum;      // as the printer added it up
    uint8_t status;    // the second answer byte
    // What the sender sent during the two answer bytes, and how many of
    // them came (fewer when the sender stopped).
    uint8_t after_checksum[2];
    int after_count;
};

struct PrinterSheet {
    std::vector<uint8_t> tiles; // the job's tile data as received
    uint8_t sheets, margins, palette, exposure;
    int top_lines, picture_lines, bottom_lines;
    // PRINTER_WIDTH x (top + picture + bottom lines) shades, row by row.
    std::vector<uint8_t> shades;
    std::string file; // the PNG written, empty when none
};

// Real paper behind this printer (--link printer-board): told of every
// print the printer takes, and the one who answers the sender.
class PrinterPaper {
  public:
    virtual ~PrinterPaper() = default;
    // A print packet carried out. On the writer's thread, under the
    // printer's lock: it returns at once.
    virtual void print(const PrinterSheet &sheet) = 0;
    // Initialise (0x01) and break (0x08) carried out.
    virtual void initialised() {}
    virtual void broken() {}
    // The status answered, given the simulated printer's own; false when no
    // printer answers at all (pin 12 stays low).
    virtual bool answer(uint8_t own, uint8_t *status) = 0;
};
// The paper from now on (null: none); kept over printer_reset.
void printer_attach_paper(PrinterPaper *paper);

// At boot: forgets every packet, sheet and job. output names the PNG files
// of the sheets ("" for none): "sheet.png" gives "sheet-1.png",
// "sheet-2.png", ... one per print.
void printer_reset(const std::string &output);
// Every data register write.
void printer_data_register(uint8_t value);
// The level the printer drives on pin 12.
bool printer_serial_out();
// The printer as the parallel port attaches it: both of the above.
PortAttachment *printer_attachment();

// Probes for tests and benchmarks: what the printer took and printed
// since boot.
std::vector<PrinterPacket> printer_packets();
std::vector<PrinterSheet> printer_sheets();
uint64_t printer_bytes_received();
