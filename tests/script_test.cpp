// SPDX-License-Identifier: GPL-3.0-or-later
// The headless user's script: its steps, its errors, and a run of it in
// virtual time against a loop that polls the mouse as PIXOR's does.
#include <cstring>
#include <sstream>

#include "app/run.h"
#include "app/state.h"
#include "common/font.h"
#include "machine/console.h"
#include "machine/core/machine.h"
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/pc/cable.h"
#include "machine/peers/gameboy.h"
#include "machine/power.h"
#include "machine/video.h"
#include "tests/support/machine_test_support.h"

namespace {

using HeadlessScriptTest = DeviceTest;

// Script text is parsed into steps, and a machine booted with them plays them while the test polls
// the mouse or waits for keys. Driver calls move the virtual clock on, so a polling loop is what
// brings the next step due, and the end of the script requests the close that ends the loop. Some
// tests check the parser alone, others start whole programs and compare their output and exit
// status. Screenshots are read back by a small Python program, so the PNG is judged by a separate
// decoder.
const uint16_t ARROW[32] = {0x1FFF, 0x07FF, 0x01FF, 0x007F, 0x001F, 0x0007, 0x0003, 0x0007,
                            0x007F, 0x007F, 0x0C3F, 0x1C3F, 0xBE1F, 0xFE1F, 0xFF0F, 0xFF9F,
                            0x0000, 0x6000, 0x7800, 0x7E00, 0x7F80, 0x7FE0, 0x7FF8, 0x7E00,
                            0x7B00, 0x7300, 0x6180, 0x4180, 0x00C0, 0x00C0, 0x0060, 0x0000};

// One state of the mouse and how long it lasted, built by poll_until_closed.
struct Seen {
    int x, y; // screen pixel
    uint16_t buttons;
    int reads; // how many reads in a row showed it
    // Machine time just after the first read that showed this state.
    uint64_t since;
    // Leaves out reads and since, so expected lists can put 0 there, and a poll can be matched
    // with the one before it despite the later time.
    bool operator==(const Seen &other) const {
        return x == other.x && y == other.y && buttons == other.buttons;
    }
};

// Lets a failed comparison print the states; it shows the same fields that equality looks at.
std::ostream &operator<<(std::ostream &out, const Seen &seen) {
    return out << "(" << seen.x << "," << seen.y << " buttons " << seen.buttons << ")";
}

// The main loop's polling, until the window closes: every state the
// mouse showed, in order.
std::vector<Seen> poll_until_closed() {
    std::vector<Seen> seen;
    // Ends because the driver calls below advance machine time until the script closes the window.
    // Without a call in the body the clock would stand still.
    while (!close_requested()) {
        uint16_t buttons;
        int16_t x, y;
        mouse_driver_get_position(&buttons, &x, &y);
        // The driver counts two units across for one screen pixel, so 638 becomes 319; y needs no
        // scaling.
        Seen now{x / 2, y, buttons, 1, machine_time()};
        // Setting the same shape again costs a second driver call, which makes a pass 0.5 ms long.
        // The timing test counts on that, and the screenshot test on the shape.
        mouse_driver_set_graphics_cursor(0, 0, ARROW);
        // Only a repeat of the latest state is merged. A state that comes back later gets an entry
        // of its own, as (200,120) with no button does before and after a click.
        if (!seen.empty() && seen.back() == now)
            ++seen.back().reads;
        else
            seen.push_back(now);
    }
    return seen;
}

TEST_F(HeadlessScriptTest, StepsAreReadOneALineAndClicksAndTapsComeApart) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parse_script("# a comment\n"
                             "move 0 199\n"
                             "\n"
                             "  click 319 0 right   # trailing comment\r\n"
                             "press\n"
                             "release left\n"
                             "key tap 0x1e\n"
                             "key press enter\n"
                             "key release f10\n"
                             "wait prints\n"
                             "wait 250\n"
                             "screenshot shots/a b.png\n"
                             "quit\n",
                             "s", &steps, &error))
        << error;
    // All steps go into one string, so a missing, extra or misplaced step shows up in a single
    // comparison.
    std::ostringstream shown;
    for (const ScriptStep &step : steps) {
        shown << step.line << ":";
        // There is no kind for a click or a tap: the parser has already split them into a move, a
        // press and a release, or a key down and a key up.
        switch (step.kind) {
        case StepKind::Move:
            shown << "move " << step.x << " " << step.y;
            break;
        case StepKind::Press:
            shown << "press " << step.button;
            break;
        case StepKind::Release:
            shown << "release " << step.button;
            break;
        case StepKind::KeyDown:
            shown << "down " << int(step.scan_code);
            break;
        case StepKind::KeyUp:
            shown << "up " << int(step.scan_code);
            break;
        case StepKind::WaitPrints:
            shown << "prints";
            break;
        case StepKind::Wait:
            shown << "wait " << step.wait_ns;
            break;
        case StepKind::Screenshot:
            shown << "shot [" << step.file << "]";
            break;
        case StepKind::Quit:
            shown << "quit";
            break;
        }
        shown << "\n";
    }
    EXPECT_EQ(shown.str(), "2:move 0 199\n"
                           "4:move 319 0\n4:press 2\n4:release 2\n"
                           "5:press 1\n6:release 1\n"
                           "7:down 30\n7:up 30\n8:down 28\n9:up 68\n"
                           "10:prints\n11:wait 250000000\n"
                           "12:shot [shots/a b.png]\n13:quit\n");
}

TEST_F(HeadlessScriptTest, AnUnreadableStepStopsPixorWithOneLineNamingIt) {
    // Values just outside the range stand beside wrong words and wrong argument counts: x stops at
    // 319, and 0x80 is refused as a scan code.
    const char *bad[] = {
        "move 320 10", "move 10",         "move 1 2 3", "move -1 5", "click 5 5 middle",
        "press both",  "key press nokey", "key hold a", "key tap",   "key tap 0x80",
        "wait soon",   "wait -5",         "screenshot", "quit now",  "jump 1 2",
    };
    for (const char *line : bad) {
        SCOPED_TRACE(line);
        std::string text = std::string("move 1 1\n") + line + "\nquit\n";
        write_file("s.txt", std::vector<uint8_t>(text.begin(), text.end()));
        std::string output;
        int status = run_command(
            std::string(PIXOR_BINARY) + " --headless --script s.txt 2>&1 </dev/null", &output);
        EXPECT_NE(status, 0);
        // Both streams are captured together, so exactly one newline means nothing else was
        // printed, on either of them.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        // rfind with position 0 tests for a prefix; the wording after the quoted line is left
        // open.
        EXPECT_EQ(output.rfind(std::string("pixor: s.txt:2: '") + line + "'", 0), 0u) << output;
    }
}

TEST_F(HeadlessScriptTest, MouseStepsAreSeenByAPollingLoopEachForManyReads) {
    // Six lines make eight steps, because the click counts for three.
    boot_script("move 100 50\n"
                "click 200 120\n"
                "press right\n"
                "move 201 121\n"
                "release right\n"
                "move 319 199\n");
    std::vector<Seen> seen = poll_until_closed();
    std::vector<Seen> expected = {
        {100, 50, 0, 0, 0},  {200, 120, 0, 0, 0}, {200, 120, 1, 0, 0}, {200, 120, 0, 0, 0},
        {200, 120, 2, 0, 0}, {201, 121, 2, 0, 0}, {201, 121, 0, 0, 0}, {319, 199, 0, 0, 0},
    };
    EXPECT_EQ(seen, expected);
    for (size_t i = 0; i < seen.size(); ++i) {
        // For i = 3, the click's release, the step falls due at 30 ms and the first read to show
        // it ends at 30.25 ms.
        SCOPED_TRACE(i);
        // A step every 10 ms, 0.25 ms a driver call, two calls a pass.
        EXPECT_EQ(seen[i].since, i * SCRIPT_STEP_TIME + 250'000);
        // 10 ms between steps, divided by 0.5 ms a pass, gives 20 reads.
        EXPECT_EQ(seen[i].reads, 20);
    }
    // The window closes 10 ms after the last step.
    EXPECT_EQ(machine_time(), 8 * SCRIPT_STEP_TIME);
}

TEST_F(HeadlessScriptTest, KeyStepsArriveThroughIrq1AndTheCloseHoldsTheSpaceBar) {
    // Static because the handler below is a lambda without captures and can reach no locals.
    static std::vector<uint8_t> codes;
    static InterruptHandler bios;
    // A static keeps its contents when the test is repeated in the same process.
    codes.clear();
    boot_script("key tap a\nkey press space\nwait 50\nkey release space\n");
    // Read after booting, so that it is the booted machine's handler that gets chained.
    bios = dos_get_vector(KEYBOARD_VECTOR);
    // Records the byte, then passes the interrupt on. Without the chained call the key waits below
    // would have no characters to return.
    dos_set_vector(KEYBOARD_VECTOR, [] {
        codes.push_back(inb(KEYBOARD_DATA_PORT));
        call_interrupt_handler(bios);
    });
    EXPECT_EQ(console_wait_key(), 'a');
    EXPECT_EQ(console_wait_key(), ' ');
    // Plays the rest of the script: the 50 ms wait, the release of the space bar and the close.
    poll_until_closed();
    // The close presses the space bar at once and holds it: it repeats ten
    // times a second, as a key held down does.
    EXPECT_EQ(codes, (std::vector<uint8_t>{0x1E, 0x9E, 0x39, 0xB9, 0x39}));
    // 1800 calls of 0.25 ms make 450 ms, enough for repeats at 100, 200, 300 and 400 ms: four more
    // 0x39 codes.
    for (int i = 0; i < 1800; ++i) mouse_driver_show_pointer(); // 450 ms
    EXPECT_EQ(codes, (std::vector<uint8_t>{0x1E, 0x9E, 0x39, 0xB9, 0x39, 0x39, 0x39, 0x39, 0x39}));
    EXPECT_EQ(console_wait_key(), ' ');
}

TEST_F(HeadlessScriptTest, TheEndOfTheScriptEndsAReceptionAndKeyWaitsReturn) {
    MachineConfig config;
    std::string error;
    // The wait is the sole step, so the script ends, and the close comes, once the prints are
    // done.
    ASSERT_TRUE(parse_script("wait prints\n", "s", &config.steps, &error));
    config.scripted = true;
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    config.peer = std::make_unique<GameBoy>(options);
    boot(std::move(config));
    run_reception();
    EXPECT_TRUE(close_requested());
    // The close must not cost any of the picture: the reception has stored it whole before
    // returning.
    EXPECT_EQ(std::vector<uint8_t>(outdata, outdata + picture_size), gameboy_test_picture());
    // This space comes from the bar that the close holds down, not from a script step.
    EXPECT_EQ(console_wait_key(), ' ');
    // With the BIOS buffer empty, a key wait after the close returns at once.
    while (bios_key_ready()) bios_read_key();
    // -1 tells the caller that no key came, so a loop waiting for a particular key can still end.
    EXPECT_EQ(console_wait_key(), -1);
}

TEST_F(HeadlessScriptTest, WaitingForPrintsThatNeverComeGivesUp) {
    MachineConfig config;
    std::string error;
    // The wait stands between two moves: the first shows that the script ran, the last whether it
    // went on after giving up.
    ASSERT_TRUE(parse_script("move 5 5\nwait prints\nmove 9 9\n", "s", &config.steps, &error));
    config.scripted = true;
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    config.peer = std::make_unique<GameBoy>(options); // the port never listens
    boot(std::move(config));
    // Started before polling, as the message is written while the loop runs.
    testing::internal::CaptureStderr();
    std::vector<Seen> seen = poll_until_closed();
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, "pixor: script line 2: the Game Boy has not finished its prints after "
                       "600 s\n");
    // Still at the first move: giving up ends the script instead of passing on to the next step.
    EXPECT_EQ(seen.back(), (Seen{5, 5, 0, 0, 0}));
    EXPECT_GE(machine_time(), SCRIPT_PRINT_WAIT_LIMIT);
    EXPECT_LT(machine_time(), SCRIPT_PRINT_WAIT_LIMIT + NS_PER_SECOND);
}

TEST_F(HeadlessScriptTest, AScreenshotShowsTheScreenThroughThePaletteWithThePointer) {
    boot_script("move 100 50\nscreenshot shot.png\nquit\nmove 0 0\n");
    bios_set_video_mode(VIDEO_MODE_13H);
    // Four colours of three 6-bit parts, 0 to 63. They are scaled to 8 bits in the PNG: 63 becomes
    // 255 and 21 becomes 85.
    const uint8_t colours[12] = {63, 63, 63, 63, 0, 0, 0, 63, 0, 0, 0, 21};
    bios_set_dac_block(0, 4, colours);
    uint8_t *screen = video_segment_a000();
    // Left half colour 1, right half colour 2, so a swapped or shifted picture shows at the
    // corners.
    for (int i = 0; i < 64000; ++i) screen[i] = i % 320 < 160 ? 1 : 2;
    mouse_driver_show_pointer();
    // The screenshot is the second step, 10 ms after the first, so the loop has set ARROW by then.
    std::vector<Seen> seen = poll_until_closed();
    EXPECT_EQ(seen.back(), (Seen{100, 50, 0, 0, 0})); // quit: the last move never came
    // The shot has the arrow at this pixel, yet screen memory still holds the background: the
    // pointer is laid over the picture, not drawn into the segment.
    EXPECT_EQ(screen[51 * 320 + 101], 1);

    const char *program = "from PIL import Image\n"
                          "image = Image.open('shot.png')\n"
                          "print(image.format, image.mode, *image.size)\n"
                          "for x, y in ((0, 0), (319, 199), (100, 50), (101, 51), (115, 50),\n"
                          "             (106, 56), (107, 56), (100, 66)):\n"
                          "    print(*image.getpixel((x, y)))\n";
    write_file("read.py", std::vector<uint8_t>(program, program + std::strlen(program)));
    std::string output;
    ASSERT_EQ(run_command(system_python() + " read.py 2>&1", &output), 0) << output;
    // One line for each point asked for, in order. (101,51) is row 1, column 1 of the arrow:
    // screen mask 0x07FF is clear there and cursor mask 0x6000 set, which gives colour 3. (100,66)
    // is row 16, one past the last.
    EXPECT_EQ(output, "PNG RGB 320 200\n"
                      "255 0 0\n"     // colour 1
                      "0 255 0\n"     // colour 2
                      "255 255 255\n" // the arrow's tip: colour 0
                      "0 0 85\n"      // inside the arrow: colour 3
                      "255 0 0\n"     // row 0 of the arrow is transparent past its tip
                      "0 0 85\n"      // row 6: 'o############o..': a '#'
                      "0 0 85\n"
                      "255 0 0\n"); // below the shape
}

TEST_F(HeadlessScriptTest, AScreenshotInTextModeShowsTheConsoleText) {
    boot_script("screenshot text.png\n");
    // Printed before the polling starts, because the screenshot is the script's first step.
    console_printf("Waiting for the Game Boy to print\n");
    poll_until_closed();
    // The first two text rows, pixel by pixel, against the font.
    std::string expected;
    const char line[] = "Waiting for the Game Boy to print";
    for (int row = 0; row < 32; ++row) {
        for (int x = 0; x < 8 * 33; ++x) {
            // The line has 33 characters of 8 pixels, so x / 8 stays within it. Pixel rows 16 to
            // 31 are the second text row, which must be blank.
            uint8_t c = row < 16 ? uint8_t(line[x / 8]) : uint8_t(' ');
            int column = x % 8;
            // A glyph is five pixels wide, in columns 1 to 5 of its cell, and its rows are doubled
            // to fill 16. At x = 10, row 5, the test looks at the second character, glyph row 2,
            // mask 0x08.
            bool lit = column >= 1 && column <= 5 &&
                       (font_glyph(c)[(row % 16) / 2] & (0x10 >> (column - 1)));
            expected += lit ? '#' : '.';
        }
        expected += '\n';
    }
    // A pixel that is neither grey nor black prints as '?', which matches nothing expected and so
    // marks a wrong colour.
    const char *program = "from PIL import Image\n"
                          "image = Image.open('text.png').convert('RGB')\n"
                          "print(*image.size)\n"
                          "for y in range(32):\n"
                          "    print(''.join('#' if image.getpixel((x, y)) == (170, 170, 170)\n"
                          "                  else '.' if image.getpixel((x, y)) == (0, 0, 0)\n"
                          "                  else '?' for x in range(8 * 33)))\n";
    write_file("read.py", std::vector<uint8_t>(program, program + std::strlen(program)));
    std::string output;
    ASSERT_EQ(run_command(system_python() + " read.py 2>&1", &output), 0) << output;
    EXPECT_EQ(output, "640 400\n" + expected);
}

// The whole path from the command line: options, script, virtual time, close.
TEST_F(HeadlessScriptTest, AProgramRunsHeadlessFromItsScriptUntilTheScriptEnds) {
    const char *text = "key tap x\nclick 100 50\nkey tap space\nmove 30 40\nscreenshot shot.png\n";
    write_file("s.txt", std::vector<uint8_t>(text, text + std::strlen(text)));
    std::string output;
    ASSERT_EQ(run_command(std::string(PIXOR_WINDOW_PROBE) +
                              " --headless --link none --script s.txt 2>&1 </dev/null",
                          &output),
              0);
    // The x answers the first key wait as 120, and its scan codes 2d and ad follow after "ready".
    // The click prints as a press with its place and then "up"; 39 and b9 are the space bar.
    EXPECT_EQ(output,
              "PIXOR probe: press a key\nkey 120\nready\nscan 2d\nscan ad\nleft 100 50\nup\n"
              "scan 39\nscan b9\nclosed\n");
    const char *program =
        "from PIL import Image\n"
        "image = Image.open('shot.png')\n"
        "print(*image.size, *image.getpixel((10, 10)), *image.getpixel((31, 41)))\n";
    write_file("read.py", std::vector<uint8_t>(program, program + std::strlen(program)));
    output.clear();
    ASSERT_EQ(run_command(system_python() + " read.py 2>&1", &output), 0) << output;
    // (31,41) lies one pixel right of and below the last move, inside the pointer, and so differs
    // from the grey at (10,10).
    EXPECT_EQ(output, "320 200 170 170 170 0 0 0\n");
}

TEST_F(HeadlessScriptTest, AProgramThatExitsWhileTheDevicesRunEndsWithItsOwnStatus) {
    const char *text = "key tap q\n";
    write_file("s.txt", std::vector<uint8_t>(text, text + std::strlen(text)));
    std::string output;
    // The expected 1 is the program's own exit status, which must come through although the
    // machine's devices are still running.
    EXPECT_EQ(run_command(std::string(PIXOR_WINDOW_PROBE) +
                              " --headless --realtime --link none --script s.txt 2>&1 </dev/null",
                          &output),
              1);
    // Nothing follows the q (113): the program has left before "ready", and no close is reported.
    EXPECT_EQ(output, "PIXOR probe: press a key\nkey 113\n");
}

} // namespace
