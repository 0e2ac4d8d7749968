// SPDX-License-Identifier: GPL-3.0-or-later
// The EXPORT and PRINT buttons in a whole run: a received picture goes out
// in every export format, and to the printer on the cable with the
// sliders' settings, seen in its sheet and on the wire.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "app/state.h"
#include "export/export.h"
#include "link/dump.h"
#include "machine/peers/gameboy.h"
#include "tests/support/packets.h"
#include "tests/support/program_run.h"

namespace {

const std::string RECEIVE = click(280, 47) + "wait prints\nkey tap space\nwait 20\n";
const std::string REGION_2 = click(20, 94);

// Pillow's view of the images that the BMP and PCX exports write: the
// size and the colour index of every pixel.
struct Image {
    int width = 0, height = 0;
    std::string mode;
    std::vector<uint8_t> pixels;
};

std::vector<Image> read_images(const std::vector<std::string> &files) {
    const std::string script = R"(
import sys
from PIL import Image
for path in sys.argv[1:]:
    image = Image.open(path)
    open(path + '.pixels', 'wb').write(image.tobytes())
    print(image.mode, image.size[0], image.size[1])
)";
    write_file("images.py", bytes_of(script));
    std::string command = system_python() + " images.py";
    for (const std::string &file : files) command += " " + file;
    std::string output;
    EXPECT_EQ(run_command(command + " 2>&1", &output), 0) << output;
    std::istringstream lines(output);
    std::vector<Image> images(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        lines >> images[i].mode >> images[i].width >> images[i].height;
        images[i].pixels = read_file(files[i] + ".pixels");
    }
    return images;
}

// The dump without its fourth column, which shows outdata beyond the
// picture: bytes that no reception wrote.
std::string without_outdata(const std::string &dump) {
    std::istringstream lines(dump);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() >= 20 && line[3] == ' ' && line[12] == ' ' && line[16] == ' ')
            line.erase(17, 3);
        result += line + "\n";
    }
    return result;
}

class CommandsRunTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        copy_background();
        write_blank_album();
    }
};

// Region 2 of the received picture in each export choice, one after the
// other: the files of slot 0 and the link dump, each as the writer makes it
// of that region. The button goes down while it is held and up after.
TEST_F(CommandsRunTest, ExportsRegionTwoInEveryFormat) {
    std::string steps = RECEIVE + REGION_2;
    const int rows[] = {29, 37, 45, 53, 61};
    for (int k = 0; k < 5; ++k)
        steps += click(20, rows[k]) + "move 280 98\npress\n" +
                 shot("exporting" + std::to_string(k)) + "release\nwait 20\n" +
                 shot("exported" + std::to_string(k));
    ProgramRun run = run_program(steps + click(280, 64));
    ASSERT_EQ(run.status, 0) << run.errors;
    auto shots = read_screenshots({"exporting0", "exported0", "exporting4", "exported4"});
    for (int k : {0, 4}) {
        EXPECT_EQ(compare(shots["exporting" + std::to_string(k)], control("export", true)), "");
        EXPECT_EQ(compare(shots["exported" + std::to_string(k)], control("export", false)), "");
    }

    // The same writers on the same picture, in a directory of their own.
    std::vector<uint8_t> picture = gameboy_test_picture();
    std::memcpy(outdata, picture.data(), picture.size());
    picture_size = int16_t(picture.size());
    GameBoyOptions gameboy;
    gameboy.picture = picture;
    std::vector<uint8_t> stream = gameboy_print_bytes(gameboy);
    std::memcpy(indata, stream.data(), stream.size());
    ASSERT_EQ(mkdir("reference", 0777), 0);
    ASSERT_EQ(chdir("reference"), 0);
    export_bmp(0, 2, 2, 128, 112);
    export_pcx(0, 2, 2, 128, 112);
    export_gbr(0, 2, 2, 128, 112);
    export_c(0, 2, 2, 128, 112);
    dump_stream(uint16_t(stream.size()));
    ASSERT_EQ(chdir(".."), 0);
    picture_size = 0;
    for (const char *file : {"GBPIC000.BMP", "GBPIC000.PCX", "GBPIC000.GBR", "GBPIC000.C"}) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> written = read_file(file);
        EXPECT_FALSE(written.empty());
        EXPECT_EQ(written, read_file(std::string("reference/") + file));
    }
    std::string dump = without_outdata(text_of(read_file("Data.out")));
    EXPECT_GT(dump.size(), 5984u * 17);
    EXPECT_TRUE(dump == without_outdata(text_of(read_file("reference/Data.out"))))
        << "Data.out differs from the dump of the Game Boy's bytes";

    // The images hold the inner 128 x 112 pixels, two tiles in and down.
    std::vector<Image> images = read_images({"GBPIC000.BMP", "GBPIC000.PCX"});
    for (const Image &image : images) {
        SCOPED_TRACE(image.mode);
        ASSERT_EQ(image.mode, "P");
        ASSERT_EQ(image.width, 128);
        ASSERT_EQ(image.height, 112);
        ASSERT_EQ(image.pixels.size(), size_t(128 * 112));
        int wrong = 0;
        for (int y = 0; y < 112; ++y)
            for (int x = 0; x < 128; ++x)
                if (image.pixels[size_t(y * 128 + x)] != tile_pixel(picture, 16 + x, 16 + y))
                    ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

struct LogRun {
    unsigned value;
    unsigned long long count;
};

std::vector<LogRun> read_port_log(const std::string &path) {
    std::istringstream lines(text_of(read_file(path)));
    std::vector<LogRun> runs;
    LogRun run;
    while (lines >> run.value >> run.count) runs.push_back(run);
    return runs;
}

void append_packet(std::vector<uint8_t> *bytes, uint8_t command, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> packet = link_packet(command, data);
    bytes->insert(bytes->end(), packet.begin(), packet.end());
}

// The sliders set to speed 3, margins 1 and 3, exposure 40, then PRINT with
// region 2: the sheet shows the inner picture between its margins, and
// the wire carries the print job with three writes to every half bit.
TEST_F(CommandsRunTest, PrintsRegionTwoWithTheSliders) {
    std::string steps = RECEIVE + REGION_2 +
                        "move 8 152\npress\nmove 8 177\nrelease\n"    // speed 3
                        "move 23 182\npress\nmove 23 177\nrelease\n"  // top margin 1
                        "move 38 182\npress\nmove 38 171\nrelease\n"  // bottom margin 3
                        "move 53 150\npress\nmove 53 140\nrelease\n"; // exposure 40
    steps += "move 280 116\npress\n" + shot("printing") + "release\nwait 20\n" + shot("printed");
    ProgramRun run = run_program(steps + click(280, 64), "--printer-output sheet.png --port-log "
                                                         "port.log");
    ASSERT_EQ(run.status, 0) << run.errors;
    auto shots = read_screenshots({"printing", "printed"});
    EXPECT_EQ(compare(shots["printing"], control("print", true)), "");
    EXPECT_EQ(compare(shots["printed"], control("print", false)), "") << "label at 267, 113";
    const int values[] = {3, 1, 3, 40};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(compare(shots["printed"], readout(values[i], 3 + 15 * i, 185)), "") << i;

    std::vector<uint8_t> picture = gameboy_test_picture();
    EXPECT_FALSE(file_exists("sheet-2.png"));
    std::vector<Image> sheets = read_images({"sheet-1.png"});
    ASSERT_EQ(sheets[0].mode, "L");
    ASSERT_EQ(sheets[0].width, 160);
    ASSERT_EQ(sheets[0].height, 16 + 112 + 48); // one band of margin above, three below
    int wrong = 0;
    for (int y = 0; y < sheets[0].height; ++y)
        for (int x = 0; x < 160; ++x) {
            int want = 255;
            if (y >= 16 && y < 128 && x >= 16 && x < 144)
                want = 255 - 85 * tile_pixel(picture, x, y);
            if (sheets[0].pixels[size_t(y * 160 + x)] != want) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    std::string notes;
    write_file("notes.py", bytes_of("from PIL import Image\n"
                                    "print(Image.open('sheet-1.png').text)\n"));
    run_command(system_python() + " notes.py", &notes);
    EXPECT_NE(notes.find("'Margins': '0x13'"), std::string::npos) << notes;
    EXPECT_NE(notes.find("'Exposure': '0x50'"), std::string::npos) << notes;

    // The wire: from the first data-line write on, the print job.
    std::vector<LogRun> log = read_port_log("port.log");
    size_t first = 0;
    while (first < log.size() && log[first].value != 8) ++first;
    ASSERT_LT(first, log.size());
    std::vector<uint8_t> sent;
    int bits = 0;
    uint8_t byte = 0;
    for (size_t i = first; i + 1 < log.size(); i += 2) {
        const LogRun &low = log[i], &high = log[i + 1];
        ASSERT_TRUE(low.value == 0 || low.value == 8) << "line " << i + 1;
        ASSERT_EQ(high.value, low.value | 4) << "line " << i + 2;
        ASSERT_EQ(low.count, 3u) << "line " << i + 1;
        ASSERT_EQ(high.count, 3u) << "line " << i + 2;
        byte = uint8_t(byte << 1 | (low.value >> 3));
        if (++bits == 8) {
            sent.push_back(byte);
            bits = 0;
        }
    }
    EXPECT_EQ((log.size() - first) % 2, 0u);
    EXPECT_EQ(bits, 0);

    std::vector<uint8_t> job;
    append_packet(&job, 0x01, {});
    for (int band = 0; band < 7; ++band) {
        std::vector<uint8_t> data(640, 0);
        for (int i = 0; i < 640; ++i) {
            int column = i % 320 / 16;
            if (column >= 2 && column < 18)
                data[size_t(i)] = picture[size_t((2 + 2 * band) * 320 + i)];
        }
        append_packet(&job, 0x04, data);
        append_packet(&job, 0x0F, {});
    }
    append_packet(&job, 0x04, {});
    append_packet(&job, 0x02, {1, 0x13, 0xE4, 0x50});
    EXPECT_EQ(sent, job);
}

} // namespace
