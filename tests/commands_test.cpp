// SPDX-License-Identifier: GPL-3.0-or-later
// The EXPORT and PRINT commands without their buttons: the region that the
// region choice selects, the writer that the export choice selects, and the
// sliders turned into a print.
#include <cstring>

#include "app/commands.h"
#include "app/state.h"
#include "link/dump.h"
#include "machine/core/machine.h"
#include "machine/instruments/port_log.h"
#include "machine/peers/printer.h"
#include "store/album.h"
#include "tests/support/test_support.h"

namespace {

// Boots a machine with the default configuration for each test and resets the globals that the
// tests set, since the commands take their input from them and a leftover value would reach the
// next test.
class CommandsTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        machine_boot(MachineConfig());
        std::memcpy(saved_sliders, slider_value, sizeof saved_sliders);
        // 640 * 29 leaves 128 modulo 256, so without the i / 640 term bands two apart would be
        // equal. With it, bands 0, 1 and 2 start with 0, 129 and 2.
        for (int i = 0; i < OUTDATA_SIZE; ++i) outdata[i] = uint8_t(i * 29 + i / 640);
    }
    void TearDown() override {
        machine_shutdown();
        std::memcpy(slider_value, saved_sliders, sizeof saved_sliders);
        current_slot = 0;
        export_format = 0;
        export_region = 0;
        picture_size = 0;
        stream_length = 0;
        ProgramTest::TearDown();
    }
    int16_t saved_sliders[SLIDER_COUNT];
};

// Region 0 covers the picture's whole rows, at 40 bytes for 160 pixels of 2 bits: 5801 bytes give
// 145 rows and 39 give none. For regions 1 and 2 the sizes 0, 5760 and 17280 give 144 rows and a
// y0 of 2, while the other sizes listed give 240 rows and a y0 of 6.
TEST_F(CommandsTest, RegionTable) {
    struct Case {
        int16_t picture_size;
        uint8_t region;
        Region want;
    } cases[] = {
        {0, 0, {0, 0, 160, 0}},       {0, 1, {0, 0, 160, 144}},     {0, 2, {2, 2, 128, 112}},
        {640, 0, {0, 0, 160, 16}},    {640, 1, {0, 0, 160, 240}},   {640, 2, {2, 6, 128, 112}},
        {800, 0, {0, 0, 160, 20}},    {800, 1, {0, 0, 160, 240}},   {800, 2, {2, 6, 128, 112}},
        {5760, 0, {0, 0, 160, 144}},  {5760, 1, {0, 0, 160, 144}},  {5760, 2, {2, 2, 128, 112}},
        {17280, 0, {0, 0, 160, 432}}, {17280, 1, {0, 0, 160, 144}}, {17280, 2, {2, 2, 128, 112}},
        {5801, 0, {0, 0, 160, 145}},  {5801, 1, {0, 0, 160, 240}},  {5801, 2, {2, 6, 128, 112}},
        {32000, 0, {0, 0, 160, 800}}, {39, 0, {0, 0, 160, 0}},      {39, 2, {2, 6, 128, 112}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "picture_size " << c.picture_size << " region " << int(c.region));
        picture_size = c.picture_size;
        export_region = c.region;
        Region got = compute_region();
        EXPECT_EQ(got.x0, c.want.x0);
        EXPECT_EQ(got.y0, c.want.y0);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
    }
}

// Reads four bytes, lowest first; at + 3 must lie inside bytes. The top byte is widened to
// uint32_t first, since as a plain int a byte of 128 or more would shift into the sign bit.
uint32_t le32(const std::vector<uint8_t> &bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// Each choice writes its file for the selected slot, of the selected region.
TEST_F(CommandsTest, EveryExportChoiceWritesItsFileForTheSlot) {
    picture_size = 5760;
    export_region = 2;
    current_slot = 7;
    const char *files[] = {"GBPIC007.BMP", "GBPIC007.PCX", "GBPIC007.GBR", "GBPIC007.C"};
    for (uint8_t choice = 0; choice < 4; ++choice) {
        SCOPED_TRACE(files[choice]);
        export_format = choice;
        export_selection();
        EXPECT_TRUE(file_exists(files[choice]));
    }
    EXPECT_FALSE(file_exists("Data.out"));
    EXPECT_FALSE(file_exists("GBPIC000.BMP"));
    std::vector<uint8_t> bmp = read_file("GBPIC007.BMP");
    // The two fields read below end at byte 22 + 4 = 26.
    ASSERT_GE(bmp.size(), 26u);
    EXPECT_EQ(le32(bmp, 18), 128u);
    EXPECT_EQ(le32(bmp, 22), 112u);
    std::vector<uint8_t> pcx = read_file("GBPIC007.PCX");
    ASSERT_GE(pcx.size(), 12u);
    EXPECT_EQ(pcx[8] | pcx[9] << 8, 127); // the last column, counting from 0
    EXPECT_EQ(pcx[10] | pcx[11] << 8, 111);

    std::string output;
    // A reader outside this program must agree on the size; 2>&1 puts its complaints into output,
    // so that a failure prints them.
    std::string command = "identify -format '%w %h' GBPIC007.BMP 2>&1";
    EXPECT_EQ(run_command(command, &output), 0) << output;
    EXPECT_EQ(output, "128 112");
}

// Choice 4 dumps the last reception, not the picture loaded since.
TEST_F(CommandsTest, LinkDumpShowsTheLastReceptionAfterAnAlbumLoad) {
    const uint8_t received[] = {0x88, 0x33, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    std::memcpy(indata, received, sizeof received);
    stream_length = sizeof received;
    // The reference dump, taken before anything else is loaded.
    std::memset(outdata, 0, 64);
    // A dump line also shows the outdata byte at its index. The zeros set above equal those of the
    // picture loaded below, so the two dumps can match byte for byte.
    dump_stream(stream_length);
    std::vector<uint8_t> reference = read_file("Data.out");
    ASSERT_FALSE(reference.empty());
    // Data.out must come from export_selection below, not from this reference run.
    std::remove("Data.out");

    std::vector<uint8_t> stored(5760, 0);
    write_file("GBPIC003.DAT", stored);
    set_album_entry(3, 5760);
    ASSERT_TRUE(load_picture(3));
    EXPECT_EQ(stream_length, sizeof received);
    current_slot = 3;
    export_format = 4;
    for (uint8_t region = 0; region < 3; ++region) {
        export_region = region;
        export_selection();
        EXPECT_EQ(read_file("Data.out"), reference);
    }
    EXPECT_FALSE(file_exists("GBPIC003.BMP"));
}

// PRINT: slider 0 is bit_delay, sliders 1 to 3 the margins and exposure.
TEST_F(CommandsTest, PrintTakesTheSliders) {
    picture_size = 5760;
    export_region = 2;
    // Margins 1 and 3 share one byte as its high and low half, 0x13, and exposure 32 arrives as
    // 64, 0x40.
    int16_t sliders[SLIDER_COUNT] = {2, 1, 3, 32};
    std::memcpy(slider_value, sliders, sizeof sliders);
    print_selection();
    EXPECT_EQ(bit_delay, 2);
    std::vector<PrinterSheet> sheets = printer_sheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].margins, 0x13);
    EXPECT_EQ(sheets[0].exposure, 0x40);
    // Seven bands from tile row 2, tile columns 0, 1, 18 and 19 blank.
    std::vector<uint8_t> want(outdata + 640, outdata + 640 + 7 * 640);
    for (size_t i = 0; i < want.size(); ++i) {
        // A tile row is 20 tiles of 16 bytes, 320 in all: byte 336 is 16 into the second row, so
        // it lies in column 1 and is blanked.
        int column = int(i % 320) / 16;
        if (column < 2 || column > 17) want[i] = 0;
    }
    EXPECT_EQ(sheets[0].tiles, want);
    // 10 + 7 * 660 + 10 + 14 bytes, 8 bits, two half bits of two writes.
    EXPECT_EQ(port_writes(), uint64_t(4654) * 8 * 2 * 2);

    // With slider 0 at 0, print_selection still stores bit_delay but sends nothing: the counts of
    // sheets and port writes stay as the first print left them.
    slider_value[0] = 0;
    print_selection();
    EXPECT_EQ(bit_delay, 0);
    EXPECT_EQ(printer_sheets().size(), 1u);
    EXPECT_EQ(port_writes(), uint64_t(4654) * 8 * 2 * 2);
}

} // namespace
