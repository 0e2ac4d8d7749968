// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated Game Boy Printer on the cable: the test plays the sender
// through the port's registers, as a Game Boy would on the printer's pins.
#include <algorithm>
#include <sys/stat.h>

#include "app/state.h"
#include "link/print.h"
#include "machine/core/machine.h"
#include "machine/io.h"
#include "machine/peers/printer.h"
#include "tests/support/packets.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace {

// Drives a simulated printer with hand-built packets and with the program's own printing, then
// checks what came out. Each test starts on a freshly booted machine with no output file, and a
// test that needs PNG files boots again with a path. Packets go in through send_to_printer, which
// returns the two answer bytes, while the printer keeps a list of packets and a list of sheets
// that the tests read afterwards. The printer remembers tile data from one packet to the next, so
// the order of the sends decides the status bits and what a print contains. The last two tests run
// the whole program and look at its port log, exit status and messages.
class PrinterTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        boot();
    }
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
    // Shuts down first because SetUp has already booted a machine by the time a test calls this
    // with its own path. The new machine starts with no packets or sheets from the old one.
    void boot(const std::string &printer_output = "") {
        machine_shutdown();
        MachineConfig config;
        config.printer_output = printer_output;
        machine_boot(std::move(config));
    }
};

// checksum_error is added to the right checksum modulo 65536, so -1 becomes 0xFFFF and lowers it
// by one: an initialise packet that adds up to 0x0001 is sent with 0x0000.
std::vector<uint8_t> packet(uint8_t command, std::vector<uint8_t> data = {},
                            uint8_t compression = 0, int checksum_error = 0) {
    return link_packet(command, data, compression, uint16_t(checksum_error));
}

// A row of 20 tiles takes 320 bytes, at 16 bytes a tile. The seed tells one block from another,
// and i / 320 adds the row number: with seed 1, byte 0 is 1 and byte 320 is 1 + 2240 + 1, which is
// 194 in eight bits.
std::vector<uint8_t> tile_rows(int rows, uint8_t seed) {
    std::vector<uint8_t> tiles(size_t(rows) * 320);
    for (size_t i = 0; i < tiles.size(); ++i) tiles[i] = uint8_t(seed + i * 7 + i / 320);
    return tiles;
}

TEST_F(PrinterTest, AnswersAliveAndItsStatusOnPin12) {
    using Answer = std::pair<uint8_t, uint8_t>;
    // The second answer byte is built from bits that depend on the packets before, so these sends
    // can't be reordered. 0x08 stays set from the first data packet until the print; 0x01 and 0x10
    // belong to the packet just sent and are added to it, giving 0x09 and 0x18.
    EXPECT_EQ(send_to_printer(packet(0x01)), Answer(0x81, 0x00));
    EXPECT_EQ(send_to_printer(packet(0x0F)), Answer(0x81, 0x00));
    EXPECT_EQ(send_to_printer(packet(0x04, tile_rows(2, 1))),
              Answer(0x81, 0x08)); // data not yet printed
    EXPECT_EQ(send_to_printer(packet(0x04)), Answer(0x81, 0x08));
    EXPECT_EQ(send_to_printer(packet(0x0F, {}, 0, 1)), Answer(0x81, 0x09)); // wrong checksum
    EXPECT_EQ(send_to_printer(packet(0x05)), Answer(0x81, 0x18));           // unknown command
    EXPECT_EQ(send_to_printer(packet(0x02, {1, 0x00, 0xE4, 0x40})), Answer(0x81, 0x02)); // printing
    // The printing bit shows in the print packet's own answer and is gone by the next status
    // packet.
    EXPECT_EQ(send_to_printer(packet(0x0F)), Answer(0x81, 0x00));
    EXPECT_EQ(send_to_printer(packet(0x02, {1, 0x00})),
              Answer(0x81, 0x10)); // print without its data
    // The refused print, with two data bytes in place of four, must not add a second sheet.
    EXPECT_EQ(printer_sheets().size(), 1u);
}

TEST_F(PrinterTest, WrongChecksumsAreReportedAndNotCarriedOut) {
    testing::internal::CaptureStderr();
    // These two bytes get an error line of their own but no packet number, so the initialise
    // packet after them is packet 1.
    send_to_printer({0x12, 0x34}); // not a packet
    send_to_printer(packet(0x01));
    send_to_printer(packet(0x04, tile_rows(2, 9)));
    // Adding 0x100 leaves the low byte right, so a check of that byte alone would accept this
    // packet and put its rows on the sheet.
    send_to_printer(packet(0x04, tile_rows(2, 50), 0, 0x100)); // wrong in the high byte
    send_to_printer(packet(0x01, {}, 0, -1));                  // would forget the job
    send_to_printer(packet(0x04));
    send_to_printer(packet(0x02, {1, 0x00, 0xE4, 0x40}, 0, 3)); // not printed
    send_to_printer(packet(0x02, {1, 0x00, 0xE4, 0x40}));
    std::string errors = testing::internal::GetCapturedStderr();
    // One line for the stray bytes and one for each of the bad packets 3, 4 and 6.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 4) << errors;
    EXPECT_NE(errors.find("2 bytes before packet 1 were not part of a packet"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("packet 3 (command 0x04, 640 data bytes): checksum"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("packet 4 (command 0x01, 0 data bytes): checksum 0x0000 received, "
                          "the bytes add up to 0x0001"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("packet 6 (command 0x02, 4 data bytes)"), std::string::npos) << errors;
    std::vector<PrinterSheet> sheets = printer_sheets();
    ASSERT_EQ(sheets.size(), 1u);
    // Equality proves two things: the rows of packet 3 were thrown away, and the bad initialise in
    // packet 4 did not clear the rows of packet 2.
    EXPECT_EQ(sheets[0].tiles, tile_rows(2, 9));
    std::vector<PrinterPacket> packets = printer_packets();
    // Packets with a wrong checksum are logged too, so all seven are here, and index 2 is packet 3
    // of the messages.
    ASSERT_EQ(packets.size(), 7u);
    EXPECT_EQ(packets[2].checksum, uint16_t(packets[2].sum + 0x100));
    // 0x08 for the rows still waiting from packet 2, plus 0x01 for this packet's checksum.
    EXPECT_EQ(packets[2].status, 0x09);
}

TEST_F(PrinterTest, PaletteCompressionAndMargins) {
    // One tile row: tile 0 colour 1, tile 1 colour 2, tile 2 colour 3, the rest 0.
    std::vector<uint8_t> row(320, 0);
    for (int line = 0; line < 8; ++line) {
        // Each tile line is two bytes, the low bits of its eight pixels and then the high bits.
        // 0xFF in the first byte alone gives colour 1, in the second alone colour 2, in both
        // colour 3.
        row[size_t(0 * 16 + line * 2)] = 0xFF;
        row[size_t(1 * 16 + line * 2 + 1)] = 0xFF;
        row[size_t(2 * 16 + line * 2)] = 0xFF;
        row[size_t(2 * 16 + line * 2 + 1)] = 0xFF;
    }
    // The same row run-length coded: literal runs and repeats.
    std::vector<uint8_t> coded;
    for (size_t i = 0; i < row.size();) {
        size_t run = 1;
        while (i + run < row.size() && row[i + run] == row[i] && run < 129) ++run;
        if (run >= 2) {
            // A repeat is stored as 0x80 plus its length less two, then the byte. The limit of 129
            // keeps the control byte within 0xFF. The 17 bytes of 0xFF from the end of tile 1
            // through tile 2 become 0x8F 0xFF, and the 272 closing zeros split into runs of 129,
            // 129 and 14.
            coded.insert(coded.end(), {uint8_t(0x80 + run - 2), row[i]});
        } else {
            // A control byte below 0x80 starts a literal run of its value plus one bytes, so 0x00
            // announces a single byte.
            coded.insert(coded.end(), {0x00, row[i]});
        }
        i += run;
    }
    send_to_printer(packet(0x01));
    send_to_printer(packet(0x04, coded, 1));
    send_to_printer(packet(0x04));
    // Colours 0, 1, 2, 3 print as 3, 2, 1, 0; one unit of margin above, two below.
    send_to_printer(packet(0x02, {1, 0x12, 0x1B, 0x7F}));
    std::vector<PrinterSheet> sheets = printer_sheets();
    ASSERT_EQ(sheets.size(), 1u);
    const PrinterSheet &sheet = sheets[0];
    EXPECT_EQ(sheet.tiles, row);
    // A margin unit is 16 lines: 0x12 gives 16 above and 32 below the 8 lines of the tile row.
    ASSERT_EQ(sheet.shades.size(), size_t(160 * (16 + 8 + 32)));
    auto shade = [&](int x, int y) { return sheet.shades[size_t(y * 160 + x)]; };
    EXPECT_EQ(shade(0, 15), 0); // margin: blank paper
    EXPECT_EQ(shade(0, 16), 2);
    EXPECT_EQ(shade(8, 20), 1);
    EXPECT_EQ(shade(16, 23), 0);
    // A blank tile has colour 0, which this palette prints as 3, yet the margins stay 0: they
    // don't pass through the palette.
    EXPECT_EQ(shade(24, 16), 3);
    EXPECT_EQ(shade(159, 23), 3);
    EXPECT_EQ(shade(0, 24), 0); // margin below
    EXPECT_EQ(sheet.exposure, 0x7F);
}

// The sheets as PNG files, read back by Pillow: size, shades, notes.
TEST_F(PrinterTest, SheetsArePngFilesReadByPillow) {
    ASSERT_EQ(mkdir("prints", 0777), 0);
    boot("prints/sheet.png");
    for (int i = 0; i < OUTDATA_SIZE; ++i) outdata[i] = uint8_t(i * 13 + i / 320);
    bit_delay = 1;
    // The picture is 128 pixels wide on 160-pixel paper and is centred, which leaves 16 blank
    // columns on each side for the script to check. The exposure goes out doubled: 32 is read back
    // as 0x40, and 10 as 0x14.
    print_picture(2, 2, 128, 112, 1, 3, 32);
    print_picture(0, 0, 160, 16, 0, 0, 10);
    print_picture(0, 0, 160, 0, 0, 0, 10); // nothing to feed: no file
    std::vector<PrinterSheet> sheets = printer_sheets();
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].file, "prints/sheet-1.png");
    EXPECT_EQ(sheets[1].file, "prints/sheet-2.png");
    // A print with no lines and no margins still counts as a sheet, but its file name stays empty.
    EXPECT_EQ(sheets[2].file, "");
    EXPECT_FALSE(file_exists("prints/sheet-3.png"));
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> grey;
        // Shade 0 is white paper and 3 is black, so 0, 1, 2, 3 become 255, 170, 85, 0.
        for (uint8_t shade : sheets[size_t(i)].shades) grey.push_back(uint8_t(255 - 85 * shade));
        write_file("expected-" + std::to_string(i + 1), grey);
    }
    write_file("check.py", [] {
        std::string script = R"(
from PIL import Image
expected = [((160, 16 + 112 + 48), '0x13', '0x40'), ((160, 16), '0x00', '0x14')]
for number, (size, margins, exposure) in enumerate(expected, 1):
    image = Image.open('prints/sheet-%d.png' % number)
    assert image.mode == 'L', image.mode
    assert image.size == size, image.size
    assert image.text == {'Sheets': '1', 'Margins': margins, 'Palette': '0xE4',
                          'Exposure': exposure}, image.text
    assert image.tobytes() == open('expected-%d' % number, 'rb').read()
    assert set(image.getdata()) <= {0, 85, 170, 255}
first = Image.open('prints/sheet-1.png')
assert all(first.getpixel((x, y)) == 255 for x in range(160) for y in range(16))
assert any(first.getpixel((x, 20)) != 255 for x in range(16, 144))
assert all(first.getpixel((x, 20)) == 255 for x in list(range(16)) + list(range(144, 160)))
print('ok')
)";
        return std::vector<uint8_t>(script.begin(), script.end());
    }());
    std::string output;
    // Standard error is joined to the output so that a failed assert in the script shows its
    // traceback in the test's message.
    EXPECT_EQ(run_command(system_python() + " check.py 2>&1", &output), 0) << output;
    EXPECT_EQ(output, "ok\n");
}

TEST_F(PrinterTest, SheetThatCannotBeWrittenIsReported) {
    boot("missing-directory/sheet.png");
    bit_delay = 1;
    testing::internal::CaptureStderr();
    print_picture(0, 0, 160, 16, 0, 0, 32);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("missing-directory/sheet-1.png"), std::string::npos) << errors;
    std::vector<PrinterSheet> sheets = printer_sheets();
    // The sheet is kept in memory even though its file failed; the empty name is how a caller can
    // tell.
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].file, "");
}

// A reception writes only the reply levels 0 and 1; the log folds them.
TEST_F(PrinterTest, PortLogOfAWholeRun) {
    copy_background();
    write_blank_album();
    ProgramRun run = run_program(
        "click 280 47\nwait prints\nkey tap space\nwait 20\nclick 280 64\n", "--port-log port.log");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<uint8_t> bytes = read_file("port.log");
    std::string log(bytes.begin(), bytes.end());
    std::vector<std::pair<unsigned, unsigned long long>> runs;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // Every line must end in a newline. Without this stop, npos + 1 would wrap to 0 and the
        // loop would read the log from its start again without end.
        ASSERT_NE(end, std::string::npos);
        unsigned value;
        unsigned long long count;
        ASSERT_EQ(std::sscanf(log.substr(start, end - start).c_str(), "%u %llu", &value, &count),
                  2);
        runs.push_back({value, count});
        start = end + 1;
    }
    // Idle at start and again before the reception, then a reply window
    // of levels 1 0 0 0 0 0 0 1 0 0 for each packet answered.
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, 0u);
    EXPECT_GE(runs[0].second, 2u);
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_TRUE(runs[i].first == 0 || runs[i].first == 1);
        if (i > 0) {
            // Neighbouring entries must differ, or the log has not joined equal levels into one
            // run.
            EXPECT_NE(runs[i].first, runs[i - 1].first);
        }
    }
    // The two 1s of a window have 0s between them, so folding never merges them and each is a run
    // of its own.
    size_t ones = std::count_if(runs.begin(), runs.end(), [](auto run) { return run.first == 1; });
    // Initialise, status, 9 status packets and print are answered: 12 windows, two 1s each.
    EXPECT_EQ(ones, 24u);
}

TEST_F(PrinterTest, OptionsNeedTheirFiles) {
    for (const char *options : {"--printer-output", "--port-log", "--port-log ''"}) {
        SCOPED_TRACE(options);
        RunResult result = run_pixor_binary(std::string("--headless ") + options);
        EXPECT_EQ(result.status, 2);
        // rfind with position 0 can match only at the very start, so this asks whether the output
        // begins with the prefix.
        EXPECT_EQ(result.output.rfind("pixor: ", 0), 0u) << result.output;
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
    }
    copy_background();
    // The run goes on without its log, and says at the end that a file
    // could not be written.
    RunResult result = run_pixor_binary("--headless --port-log missing-directory/port.log");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("missing-directory/port.log"), std::string::npos) << result.output;
}

} // namespace
