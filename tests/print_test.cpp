// SPDX-License-Identifier: GPL-3.0-or-later
// Printing: the program clocks a print job out of the data register and the
// simulated printer on the cable decodes it. Every check is on what the
// printer took and printed, against the region of outdata.
#include <cstring>

#include "app/state.h"
#include "link/print.h"
#include "machine/core/machine.h"
#include "machine/instruments/port_log.h"
#include "machine/pc/cable.h"
#include "machine/peers/printer.h"
#include "tests/support/test_support.h"
#include "tests/support/tiles.h"

namespace {

// Every byte of outdata different from its neighbours, all four colours.
void fill_picture() {
    uint32_t state = 12345;
    for (int i = 0; i < OUTDATA_SIZE; ++i) {
        state = state * 1664525u + 1013904223u;
        outdata[i] = uint8_t(state >> 24);
    }
}

class PrintTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        boot();
        fill_picture();
        bit_delay = 1;
    }
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
    void boot(const std::string &port_log = "") {
        machine_shutdown();
        MachineConfig config;
        config.port_log = port_log;
        machine_boot(std::move(config));
    }
};

// Colour of pixel (x, y) of the picture, from the tile layout.
int picture_pixel(int x, int y) {
    return tile_pixel(outdata, x, y);
}

std::vector<uint8_t> commands(const std::vector<PrinterPacket> &packets) {
    std::vector<uint8_t> result;
    for (const PrinterPacket &packet : packets) result.push_back(packet.command);
    return result;
}

// What a print of `bands` bands sends, packet by packet.
std::vector<uint8_t> job_commands(int bands) {
    std::vector<uint8_t> result = {0x01};
    for (int i = 0; i < bands; ++i) {
        result.push_back(0x04);
        result.push_back(0x0F);
    }
    result.push_back(0x04);
    result.push_back(0x02);
    return result;
}

TEST_F(PrintTest, PrintedSheetIsTheRegion) {
    struct Case {
        int16_t left, first_row, width, height;
        int bands;
    } cases[] = {
        {0, 0, 160, 144, 9},  // a whole screen
        {0, 2, 160, 112, 7},  //
        {2, 2, 128, 112, 7},  // tile columns 0, 1, 18 and 19 blank
        {0, 6, 160, 100, 7},  // one band more, with the lines after the region
        {0, 0, 160, 0, 0},    // nothing but the packets around the data
        {3, 0, 20, 16, 1},    // a width that ends inside a tile keeps the tile
        {0, 0, 160, -16, 0},  // a negative height sends no band
        {0, 40, 160, 480, 30} // the last band ends at the end of outdata
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "region " << c.left << "," << c.first_row << " "
                                        << c.width << "x" << c.height);
        boot();
        print_picture(c.left, c.first_row, c.width, c.height, 0, 0, 0x20);
        std::vector<PrinterPacket> packets = printer_packets();
        EXPECT_EQ(commands(packets), job_commands(c.bands));
        std::vector<PrinterSheet> sheets = printer_sheets();
        ASSERT_EQ(sheets.size(), 1u);
        const PrinterSheet &sheet = sheets[0];
        ASSERT_EQ(sheet.picture_lines, c.bands * 16);
        ASSERT_EQ(sheet.shades.size(), size_t(160 * c.bands * 16));
        int mismatches = 0;
        for (int y = 0; y < sheet.picture_lines; ++y)
            for (int x = 0; x < 160; ++x) {
                // Whole tiles are sent: a tile counts when it starts inside the region.
                int tile_x = x / 8 * 8;
                bool inside = tile_x >= c.left * 8 && tile_x < c.left * 8 + c.width;
                int want = inside ? picture_pixel(x, c.first_row * 8 + y) : 0;
                if (sheet.shades[size_t(y * 160 + x)] != want) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(PrintTest, EveryPacketChecksumsAndIsFollowedByTwoZeroBytes) {
    print_picture(2, 2, 128, 112, 1, 3, 32);
    std::vector<PrinterPacket> packets = printer_packets();
    ASSERT_EQ(packets.size(), job_commands(7).size());
    for (const PrinterPacket &packet : packets) {
        SCOPED_TRACE(testing::Message() << "command " << int(packet.command));
        EXPECT_EQ(packet.checksum, packet.sum);
        EXPECT_EQ(packet.compression, 0);
        EXPECT_EQ(packet.after_count, 2);
        EXPECT_EQ(packet.after_checksum[0], 0);
        EXPECT_EQ(packet.after_checksum[1], 0);
    }
    // Initialise, the first data packet, status, empty data, print.
    EXPECT_EQ(packets[0].checksum, 0x0001);
    EXPECT_EQ(packets[1].length, 640);
    EXPECT_EQ(packets[2].checksum, 0x000F);
    EXPECT_EQ(packets[15].checksum, 0x0004);
    EXPECT_EQ(packets[15].length, 0);
    EXPECT_EQ(packets[16].length, 4);
    EXPECT_EQ(packets[16].checksum, 0x02 + 0x04 + 0x01 + 0x13 + 0xE4 + 0x40);
    // Nothing outside the packets, no byte more.
    EXPECT_EQ(printer_bytes_received(), 10u + 7 * (650 + 10) + 10 + 14);
}

TEST_F(PrintTest, WidthZeroSendsBlankBandsWithChecksum0x86) {
    print_picture(0, 0, 0, 32, 0, 0, 0);
    std::vector<PrinterPacket> packets = printer_packets();
    ASSERT_EQ(commands(packets), job_commands(2));
    EXPECT_EQ(packets[1].checksum, 0x86);
    EXPECT_EQ(packets[3].checksum, 0x86);
    std::vector<PrinterSheet> sheets = printer_sheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].tiles, std::vector<uint8_t>(1280, 0));
}

TEST_F(PrintTest, MarginsAndExposureBytes) {
    struct Case {
        uint8_t top, bottom, exposure, margins_byte, exposure_byte;
    } cases[] = {{1, 3, 32, 0x13, 0x40},
                 {0, 0, 0, 0x00, 0x00},
                 {15, 15, 63, 0xFF, 0x7E},
                 {0, 15, 1, 0x0F, 0x02}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.top) << " " << int(c.bottom) << " " << int(c.exposure));
        boot();
        print_picture(0, 0, 160, 16, c.top, c.bottom, c.exposure);
        std::vector<PrinterSheet> sheets = printer_sheets();
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].margins, c.margins_byte);
        EXPECT_EQ(sheets[0].exposure, c.exposure_byte);
        EXPECT_EQ(sheets[0].palette, 0xE4);
        EXPECT_EQ(sheets[0].sheets, 1);
        EXPECT_EQ(sheets[0].top_lines, c.top * MARGIN_LINES);
        EXPECT_EQ(sheets[0].bottom_lines, c.bottom * MARGIN_LINES);
        // The template keeps what was last sent.
        EXPECT_EQ(packet_table[PRINT_MARGINS], c.margins_byte);
        EXPECT_EQ(packet_table[PRINT_EXPOSURE], c.exposure_byte);
        EXPECT_EQ(packet_table[24], 0);
        EXPECT_EQ(packet_table[25], 0);
    }
}

TEST_F(PrintTest, EachBitIsBitDelayWritesWithTheClockLowThenHigh) {
    bit_delay = 3;
    boot("port.log");
    send_byte(0xA5);
    EXPECT_EQ(port_writes(), 8u * 2 * 3);
    machine_shutdown();
    std::string log(reinterpret_cast<const char *>(read_file("port.log").data()),
                    read_file("port.log").size());
    // 1 0 1 0 0 1 0 1, most significant bit first; the register keeps 12.
    EXPECT_EQ(log, "8 3\n12 3\n0 3\n4 3\n8 3\n12 3\n0 3\n4 3\n"
                   "0 3\n4 3\n8 3\n12 3\n0 3\n4 3\n8 3\n12 3\n");
}

TEST_F(PrintTest, PortLogFoldsRunsAndCountsEveryWrite) {
    bit_delay = 7;
    boot("port.log");
    print_picture(0, 0, 160, 16, 1, 3, 32);
    uint64_t writes = port_writes();
    machine_shutdown();
    std::vector<uint8_t> bytes = read_file("port.log");
    std::string log(bytes.begin(), bytes.end());
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log.back(), '\n');
    uint64_t total = 0;
    int previous = -1;
    size_t lines = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        std::string line = log.substr(start, end - start);
        start = end + 1;
        ++lines;
        unsigned value = 0;
        unsigned long long count = 0;
        char rest = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%u %llu%c", &value, &count, &rest), 2) << line;
        EXPECT_TRUE(value == 0 || value == 4 || value == 8 || value == 12) << line;
        EXPECT_NE(int(value), previous) << "line " << lines << " repeats its value";
        EXPECT_EQ(count % 7, 0u) << line;
        previous = int(value);
        total += count;
    }
    EXPECT_EQ(total, writes);
    // 1 band: 10 + 650 + 10 + 10 + 14 bytes, 16 writes of 7 per bit.
    EXPECT_EQ(writes, uint64_t(694) * 8 * 2 * 7);
    // The last bit sent is a 0 of the print packet's second answer byte, clock high.
    EXPECT_EQ(previous, 4);
}

TEST_F(PrintTest, BitDelayZeroSendsNothing) {
    bit_delay = 0;
    print_picture(0, 0, 160, 144, 1, 3, 32);
    EXPECT_EQ(port_writes(), 0u);
    EXPECT_EQ(printer_bytes_received(), 0u);
    EXPECT_TRUE(printer_sheets().empty());
    // The template is filled in all the same.
    EXPECT_EQ(packet_table[PRINT_MARGINS], 0x13);
}

TEST_F(PrintTest, WritesCostNoVirtualTime) {
    uint64_t before = machine_time();
    print_picture(0, 0, 160, 144, 0, 0, 32);
    EXPECT_EQ(machine_time(), before);
    EXPECT_EQ(printer_sheets().size(), 1u);
}

} // namespace
