// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album capture: link sessions (real captures, sessions made here,
// PIXOR's own "Data.out") become the pictures the paper would show.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "common/album_lock.h"
#include "machine/peers/gameboy.h"
#include "machine/peers/printer.h"
#include "tests/support/album_support.h"

namespace {

const std::string CAPTURES = PIXOR_FIXTURES "/captures/";

// A session's packets as the captures hold them: hex bytes, one packet a
// line, each after a comment line; the answer bytes as the Game Boy sent
// them (00 00).
std::string capture_text(const std::vector<uint8_t> &bytes,
                         const std::vector<PacketSpan> &packets) {
    std::string text;
    for (size_t n = 0; n < packets.size(); ++n) {
        text += "// " + std::to_string(n) + " : PACKET\n";
        for (size_t i = 0; i < packets[n].length; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", unsigned(bytes[packets[n].first + i]));
            text += std::string(i ? " " : "") + hex;
        }
        text += "\n";
    }
    return text;
}

// The Game Boy's bytes of a capture file: every packet line, its last two
// bytes (the printer's answers) as the 00 00 the Game Boy sent.
std::vector<uint8_t> sent_bytes(const std::string &path) {
    std::istringstream lines(text_of(read_file(path)));
    std::vector<uint8_t> bytes;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("//", 0) == 0) continue;
        std::istringstream words(line);
        std::vector<uint8_t> packet;
        for (std::string word; words >> word;)
            packet.push_back(uint8_t(std::stoul(word, nullptr, 16)));
        if (packet.size() >= 2) packet[packet.size() - 1] = packet[packet.size() - 2] = 0;
        bytes.insert(bytes.end(), packet.begin(), packet.end());
    }
    return bytes;
}

// The simulated printer's sheets for those bytes, clocked in bit by bit.
std::vector<PrinterSheet> printed_sheets(const std::vector<uint8_t> &bytes) {
    printer_reset("");
    for (uint8_t byte : bytes)
        for (int bit = 7; bit >= 0; --bit) {
            uint8_t data = (byte >> bit) & 1 ? 0x08 : 0x00;
            printer_data_register(data);
            printer_data_register(data | 0x04);
        }
    printer_data_register(0);
    return printer_sheets();
}

// What the paper shows cut where it feeds: each stretch of prints between
// feeds, margins left out.
std::vector<std::vector<uint8_t>> cut_at_feeds(const std::vector<PrinterSheet> &sheets) {
    std::vector<std::vector<uint8_t>> pictures(1);
    for (const PrinterSheet &sheet : sheets) {
        if (sheet.top_lines != 0 && !pictures.back().empty()) pictures.emplace_back();
        auto first = sheet.shades.begin() + sheet.top_lines * 160;
        pictures.back().insert(pictures.back().end(), first, first + sheet.picture_lines * 160);
        if (sheet.bottom_lines != 0 && !pictures.back().empty()) pictures.emplace_back();
    }
    if (pictures.back().empty()) pictures.pop_back();
    return pictures;
}

class AlbumCaptureTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(album, 0, sizeof album);
    }
};

// The three real sessions (one of them with compressed bands, one with the
// palette byte 0x07) give what the printer puts on paper: with --split each
// stretch between feeds, without it the whole session with its margins.
TEST_F(AlbumCaptureTest, RealCapturesGiveWhatThePaperShows) {
    const char *names[] = {"game-boy-camera", "pokemon-trading-cards",
                           "nakayoshi-cooking-series-1-oishii-cake-ya-san"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        std::string path = CAPTURES + name + ".txt";
        std::vector<PrinterSheet> sheets = printed_sheets(sent_bytes(path));
        ASSERT_FALSE(sheets.empty());
        std::vector<std::vector<uint8_t>> expected = cut_at_feeds(sheets);
        ASSERT_EQ(mkdir("split", 0777), 0);
        AlbumRun run = run_album("capture " + path + " --split --out split");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        std::vector<std::string> files;
        for (size_t k = 1; k <= expected.size(); ++k)
            files.push_back("split/" + std::string(name) + "-" + std::to_string(k) + ".png");
        EXPECT_FALSE(file_exists("split/" + std::string(name) + "-" +
                                 std::to_string(expected.size() + 1) + ".png"));
        std::vector<PngRead> pngs = read_pngs(files);
        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(pngs[k].mode, "P");
            EXPECT_EQ(pngs[k].bit_depth, 2);
            EXPECT_EQ(pngs[k].width, 160);
            EXPECT_EQ(pngs[k].palette,
                      std::vector<int>({255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0}));
            EXPECT_TRUE(pngs[k].pixels == expected[k]) << "picture " << k + 1;
        }

        // One picture a session: every sheet, margins and all.
        std::vector<uint8_t> whole;
        for (const PrinterSheet &sheet : sheets)
            whole.insert(whole.end(), sheet.shades.begin(), sheet.shades.end());
        run = run_album("capture " + path + " --out .");
        EXPECT_EQ(run.status, 0) << run.errors;
        std::vector<PngRead> session = read_pngs({std::string(name) + "-1.png"});
        EXPECT_EQ(session[0].height, int(whole.size() / 160));
        EXPECT_TRUE(session[0].pixels == whole);
        EXPECT_FALSE(file_exists(std::string(name) + "-2.png"));
        run_command("rm -rf split");
    }
}

// Five prints made here: the split comes wherever paper feeds, before a
// print (its top margin) or after one (its bottom margin); the palette byte
// 0x00 prints as 0xE4. A bad checksum, a packet cut short and a line that is
// not hex are said with their line and skipped.
TEST_F(AlbumCaptureTest, SplitsWherePaperFeedsAndSkipsBadPackets) {
    struct Print {
        uint8_t margins, palette;
        int tile_rows;
    } prints[] = {
        {0x10, 0xE4, 2}, {0x00, 0x00, 4}, {0x02, 0x1B, 2}, {0x00, 0xE4, 2}, {0x30, 0xE4, 4}};
    std::string text;
    std::vector<std::vector<uint8_t>> shades;
    for (const Print &print : prints) {
        GameBoyOptions options;
        options.picture = numbered_picture(print.tile_rows);
        options.margins = print.margins;
        options.palette = print.palette;
        std::vector<PacketSpan> packets;
        std::vector<uint8_t> bytes = gameboy_print_bytes(options, &packets);
        text += capture_text(bytes, packets);
        uint8_t palette = print.palette == 0 ? 0xE4 : print.palette;
        std::vector<uint8_t> picture = tile_pixels(options.picture, print.tile_rows * 8);
        for (uint8_t &pixel : picture) pixel = uint8_t((palette >> (2 * pixel)) & 3);
        shades.push_back(picture);
    }
    int lines_before = line_count(text);
    text += "// status, checksum off by one\n88 33 0F 00 00 00 10 00 81 00\n"
            "// data, cut short\n88 33 04 00 80 02 11 22 33\n"
            "// not hex\n88 33 0F 00 00 00 0F 00 zz 00\n";
    write_file("made.txt", bytes_of(text));
    AlbumRun run = run_album("capture made.txt --split");
    EXPECT_EQ(run.status, 0) << run.errors;
    std::string at = "pixor-album: capture: made.txt:";
    EXPECT_EQ(run.errors,
              at + std::to_string(lines_before + 2) +
                  ": packet 0x0F: checksum 0x0010, the bytes add up to 0x000F: skipped\n" + at +
                  std::to_string(lines_before + 4) +
                  ": packet 0x04 cut short: 9 of its 648 bytes, skipped\n" + at +
                  std::to_string(lines_before + 6) + ": 'zz' is not a hex byte: line skipped\n");
    auto joined = [&](std::initializer_list<int> numbers) {
        std::vector<uint8_t> picture;
        for (int n : numbers)
            picture.insert(picture.end(), shades[size_t(n)].begin(), shades[size_t(n)].end());
        return picture;
    };
    std::vector<PngRead> pngs = read_pngs({"made-1.png", "made-2.png", "made-3.png"});
    EXPECT_TRUE(pngs[0].pixels == joined({0, 1, 2}));
    EXPECT_TRUE(pngs[1].pixels == joined({3}));
    EXPECT_TRUE(pngs[2].pixels == joined({4}));
    EXPECT_EQ(pngs[0].text.at("Prints"), "1 2 3");
    EXPECT_EQ(pngs[0].text.at("Palettes"), "0xE4 0x00 0x1B");
    EXPECT_FALSE(file_exists("made-4.png"));
    EXPECT_EQ(run.output, "made-1.png: 64 lines, print 1 2 3\nmade-2.png: 16 lines, print 4\n"
                          "made-3.png: 32 lines, print 5\n");

    // Without --split: one picture, each feed as blank paper, and another
    // palette for the four shades.
    run = run_album("capture made.txt --palette '#FFFFFF,#FF0000,#00FF00,#0000FF' --out .");
    EXPECT_EQ(run.status, 0);
    PngRead session = read_pngs({"made-1.png"})[0];
    std::vector<uint8_t> blank16(16 * 160, 0), whole = blank16;
    for (int n : {0, 1, 2})
        whole.insert(whole.end(), shades[size_t(n)].begin(), shades[size_t(n)].end());
    for (int k = 0; k < 2; ++k) whole.insert(whole.end(), blank16.begin(), blank16.end());
    whole.insert(whole.end(), shades[3].begin(), shades[3].end());
    for (int k = 0; k < 3; ++k) whole.insert(whole.end(), blank16.begin(), blank16.end());
    whole.insert(whole.end(), shades[4].begin(), shades[4].end());
    EXPECT_TRUE(session.pixels == whole);
    EXPECT_EQ(session.palette, std::vector<int>({255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255}));

    // Into the album from slot 37 on; three pictures do not fit from 38.
    run = run_album("capture made.txt --split --to-album 38");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("capture: 3 pictures from slot 38 on: the album ends at slot 39"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(file_exists("ALBUM.DAT"));
    run = run_album("capture made.txt --split --to-album 37");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "slot 37: 64 lines, print 1 2 3\nslot 38: 16 lines, print 4\n"
                          "slot 39: 32 lines, print 5\n");
    ASSERT_EQ(run_album("png 37 38 39").status, 0);
    pngs = read_pngs({"GBPIC037.png", "GBPIC038.png", "GBPIC039.png"});
    EXPECT_TRUE(pngs[0].pixels == joined({0, 1, 2}));
    EXPECT_TRUE(pngs[1].pixels == joined({3}));
    EXPECT_TRUE(pngs[2].pixels == joined({4}));
}

// "Data.out" of a headless reception of the simulated Game Boy gives back
// the picture it sent, between the margins of its print packet (0x13).
TEST_F(AlbumCaptureTest, DataOutOfAReceptionGivesBackThePicture) {
    copy_background();
    write_blank_album();
    std::string receive = click(280, 47) + "wait prints\nkey tap space\nwait 20\n";
    std::string dump = click(20, 61) + click(280, 98) + "wait 20\n";
    ProgramRun pixor = run_program(receive + dump + click(280, 64));
    ASSERT_EQ(pixor.status, 0) << pixor.errors;
    ASSERT_TRUE(file_exists("Data.out"));
    std::vector<uint8_t> picture = tile_pixels(gameboy_test_picture(), 144);

    AlbumRun run = run_album("capture Data.out --split");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(read_pngs({"Data-1.png"})[0].pixels == picture);
    EXPECT_FALSE(file_exists("Data-2.png"));
    run = run_album("capture Data.out");
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<uint8_t> sheet(16 * 160, 0);
    sheet.insert(sheet.end(), picture.begin(), picture.end());
    sheet.resize(sheet.size() + 48 * 160, 0);
    EXPECT_TRUE(read_pngs({"Data-1.png"})[0].pixels == sheet);
}

// A flood of lines that are not packets, from a file as from a FIFO: ten
// named, control bytes escaped, then one count; the print after them is
// still written.
TEST_F(AlbumCaptureTest, ProblemLinesAreTenThenACount) {
    std::string flood = "88 33 \x1B]0;owned\x07\n";
    for (int n = 0; n < 65540; ++n) flood += "88 33\n";
    flood += text_of(read_file(CAPTURES + "game-boy-camera.txt"));
    write_file("flood.txt", bytes_of(flood));
    ASSERT_EQ(mkfifo("stream", 0600), 0);
    for (std::string source : {"flood.txt", "stream"}) {
        SCOPED_TRACE(source);
        std::thread writer;
        if (source == "stream")
            writer = std::thread([&] { write_file("stream", bytes_of(flood)); });
        AlbumRun run = run_album("capture " + source + " --out .");
        if (writer.joinable()) writer.join();
        EXPECT_EQ(run.status, 0) << run.errors;
        std::string at = "pixor-album: capture: " + source + ":";
        std::string expected = at + "1: '\\x1B]0;owned\\x07' is not a hex byte: line skipped\n";
        for (int n = 2; n <= 10; ++n)
            expected +=
                at + std::to_string(n) + ": packet cut short: 2 bytes, a packet has at least 8\n";
        expected += "pixor-album: capture: 65531 more problems in " + source + " not shown\n";
        EXPECT_EQ(run.errors, expected);
        std::string base = source.substr(0, source.find('.'));
        EXPECT_TRUE(file_exists(base + "-1.png"));
        EXPECT_EQ(line_count(run.output), 1) << run.output;
    }
}

// Live into the album while another program holds its lock: a print that
// cannot be stored is written as a PNG beside the album, named in a line
// with the import that stores it; later prints are stored once the lock is
// free, and the run ends with status 1.
TEST_F(AlbumCaptureTest, ALiveCaptureKeepsWhatABusyAlbumCannotTake) {
    std::vector<std::string> prints;
    std::vector<std::vector<uint8_t>> shades;
    for (int n = 0; n < 4; ++n) {
        GameBoyOptions options;
        options.picture = numbered_picture(2 + n);
        options.margins = 0x11; // a picture of its own
        std::vector<PacketSpan> packets;
        std::vector<uint8_t> bytes = gameboy_print_bytes(options, &packets);
        prints.push_back(capture_text(bytes, packets));
        shades.push_back(tile_pixels(options.picture, (2 + n) * 8));
    }
    ASSERT_EQ(mkfifo("stream", 0600), 0);
    int lock = -1;
    ASSERT_EQ(take_album_lock("ALBUM.DAT", 0, &lock), ALBUM_LOCK_TAKEN);
    AlbumRun run;
    std::thread capture([&] { run = run_album("capture stream --split --to-album 10"); });
    FILE *stream = std::fopen("stream", "w");
    ASSERT_NE(stream, nullptr);
    for (int n = 0; n < 2; ++n) std::fputs(prints[size_t(n)].c_str(), stream);
    std::fflush(stream);
    // Named after the time the capture began, as a board's pictures are.
    auto kept = [](int number) {
        std::string found;
        run_command("ls capture-20*-" + std::to_string(number) + ".png 2>/dev/null", &found);
        return found.substr(0, found.find('\n'));
    };
    for (int waited = 0; waited < 10'000 && kept(2).empty(); waited += 20) usleep(20'000);
    release_album_lock(lock);
    for (int n = 2; n < 4; ++n) std::fputs(prints[size_t(n)].c_str(), stream);
    std::fclose(stream);
    capture.join();

    EXPECT_EQ(run.status, 1);
    std::string expected;
    for (int n = 1; n <= 2; ++n) {
        std::string slot = std::to_string(9 + n), file = kept(n);
        EXPECT_NE(file, "");
        expected += "pixor-album: capture: slot " + slot +
                    " unchanged: another program is writing this album\n"
                    "pixor-album: capture: picture " +
                    std::to_string(n) + " written to " + file + " instead (pixor-album import " +
                    file + " " + slot + " stores it)\n";
    }
    EXPECT_EQ(run.errors, expected);
    EXPECT_EQ(run.output, "slot 12: 32 lines, print 3\nslot 13: 40 lines, print 4\n");
    std::vector<PngRead> beside = read_pngs({kept(1), kept(2)});
    for (size_t n = 0; n < 2; ++n) EXPECT_TRUE(beside[n].pixels == shades[n]) << n + 1;
    EXPECT_EQ(kept(3), "");
    ASSERT_EQ(run_album("import " + kept(1) + " 10").status, 0);
    ASSERT_EQ(run_album("png 10 12 13").status, 0);
    std::vector<PngRead> stored = read_pngs({"GBPIC010.png", "GBPIC012.png", "GBPIC013.png"});
    EXPECT_TRUE(stored[0].pixels == shades[0]);
    EXPECT_TRUE(stored[1].pixels == shades[2]);
    EXPECT_TRUE(stored[2].pixels == shades[3]);
    EXPECT_FALSE(file_exists("GBPIC011.DAT"));
}

// Refusals: bad usage 2, a failed operation 1, one line each, nothing
// written.
TEST_F(AlbumCaptureTest, RefusesWithOneLine) {
    write_file("nothing.txt", bytes_of("// 0 : INQY\n88 33 0F 00 00 00 0F 00 81 00\n"));
    std::string camera = CAPTURES + "game-boy-camera.txt";
    // Outputs that cannot be written, whoever runs the tests: a read-only
    // file and a directory in the picture's place.
    mkdir("locked", 0755);
    write_file("locked/game-boy-camera-1.png", bytes_of("old"));
    chmod("locked/game-boy-camera-1.png", 0444);
    mkdir("taken", 0755);
    mkdir("taken/game-boy-camera-1.png", 0755);
    struct Case {
        std::string arguments;
        int status;
        const char *says;
    } cases[] = {
        {"capture", 2, "capture: FILE"},
        {"capture a.txt b.txt", 2, "capture: FILE"},
        {"capture missing.txt", 1, "capture: cannot read missing.txt: No such file or directory"},
        {"capture nothing.txt", 1, "capture: nothing.txt: nothing was printed"},
        {"capture " + camera + " --palette mauve", 2, "capture: unknown palette 'mauve'"},
        {"capture " + camera + " --to-album 40", 2, "capture: --to-album '40' is not a slot"},
        {"capture " + camera + " --to-album 3 --palette dmg", 2,
         "capture: --to-album stores shades: no --palette, --scale or --out with it"},
        {"capture " + camera + " --out nowhere/deeper", 1,
         "capture: --out nowhere/deeper: No such file"},
        {"capture " + camera + " --scale 17", 2, "capture: --scale '17': a whole number"},
        {"capture " + camera + " --frame", 2, "capture: unknown option '--frame'"},
        {"capture " + camera + " --out locked", 1,
         "capture: cannot write locked/game-boy-camera-1.png: the file is read-only"},
        {"capture " + camera + " --out taken", 1,
         "capture: cannot write taken/game-boy-camera-1.png: Is a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        AlbumRun run = run_album(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(line_count(run.errors), 1) << run.errors;
        EXPECT_EQ(run.errors.rfind(std::string("pixor-album: ") + c.says, 0), 0u) << run.errors;
        EXPECT_FALSE(file_exists("ALBUM.DAT"));
        EXPECT_FALSE(file_exists("game-boy-camera-1.png"));
    }
    EXPECT_EQ(text_of(read_file("locked/game-boy-camera-1.png")), "old");
}

} // namespace
