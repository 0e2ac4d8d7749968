// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program, headless: a script moves the mouse and presses keys,
// the simulated Game Boy prints, and the screenshots and files show what
// the main screen and its loop did.
#include <cstring>

#include <sstream>

#include "machine/peers/gameboy.h"
#include "tests/support/program_run.h"

namespace {

const std::string THANKS = "Thanks for using PIXOR V1.3\n";
const std::string NO_ALBUM = "Picture Album not found (Blank Album created)\n";

// Places on the screen that the scripts press.
const std::string OK = click(280, 47);
const std::string QUIT = click(280, 64);
const std::string SAVE = click(280, 81);
const std::string EXPORT = click(280, 98);
const std::string PRINT = click(280, 116);
const std::string SCROLL_UP = click(249, 38);
const std::string SCROLL_DOWN = click(249, 168);
std::string slot(int number) {
    return click(80 + 8 * (number % 20) + 4, number < 20 ? 176 : 191);
}
// A reception: OK, the Game Boy's prints, the space bar.
const std::string RECEIVE = OK + "wait prints\nkey tap space\nwait 20\n";
// A press held while a screenshot is taken, the pointer moved out of the
// way once the press has been seen.
std::string held(int x, int y, const std::string &name) {
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\npress\n" + shot(name) +
           "release\nwait 20\n";
}

class RunTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        copy_background();
    }
    // An album whose entry `slot` holds `tiles` in its picture file.
    static void store(int slot, const std::vector<uint8_t> &tiles) {
        std::vector<uint8_t> album = read_file("ALBUM.DAT");
        if (album.size() != 602) album.assign(602, 0);
        album[0] = 40;
        char name[16];
        std::snprintf(name, sizeof name, "GBPIC%03d.DAT", slot);
        size_t at = size_t(2 + 15 * slot);
        album[at] = uint8_t(tiles.size());
        album[at + 1] = uint8_t(tiles.size() >> 8);
        std::memcpy(&album[at + 2], name, std::strlen(name) + 1);
        write_file("ALBUM.DAT", album);
        write_file(name, tiles);
    }
};

void expect_ended(const ProgramRun &run) {
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_GE(run.console.size(), THANKS.size()) << run.console;
    EXPECT_EQ(run.console.substr(run.console.size() - THANKS.size()), THANKS);
}

// The magnifier over the strip, and the strip where it was before.
Expected magnifier_at(int x, int y) {
    Expected e(x, y, 13, 13);
    e.sprite(x, y, sprite_magnifier);
    return e;
}

Expected copy_of(const Screenshot &from, int x, int y, int width, int height) {
    Expected e(x, y, width, height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            if (y + j < 200) e.set(x + i, y + j, from.at(x + i, y + j));
    return e;
}

// Without ALBUM.DAT the message waits for a key in text mode; then the main
// screen comes up with every control in its start state.
TEST_F(RunTest, StartsWithoutAnAlbumAfterAKey) {
    ProgramRun run = run_program("wait 300\nscreenshot waiting.png\nkey tap enter\nwait 100\n" +
                                 shot("start") + "quit\n");
    expect_ended(run);
    EXPECT_EQ(run.console, NO_ALBUM + THANKS);
    EXPECT_FALSE(file_exists("ALBUM.DAT"));
    auto shots = read_screenshots({"waiting", "start"});
    EXPECT_EQ(shots["waiting"].width, 640); // still the text console
    const Screenshot &start = shots["start"];
    ASSERT_EQ(start.width, 320);
    for (const char *name : {"up", "down", "ok", "quit", "save", "export", "print at start"})
        EXPECT_EQ(compare(start, control(name, false)), "") << name;
    // The trough, where the scroll buttons' outlines leave it showing.
    Expected trough = frame(45, 242, 162, 254, false);
    for (int y = 44; y <= 163; ++y)
        if (y < 46 || y > 160)
            for (int x = 241; x <= 255; ++x) trough.set(x, y, -1);
    EXPECT_EQ(compare(start, trough), "");
    const int values[] = {30, 0, 0, 32}, knobs[] = {150, 180, 180, 148},
              tops[] = {130, 135, 135, 117};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        int x = 5 + 15 * i;
        EXPECT_EQ(compare(start, readout(values[i], x - 2, 185)), "");
        Expected knob(x, knobs[i], 8, 4);
        knob.sprite(x, knobs[i], sprite_knob);
        EXPECT_EQ(compare(start, knob), "");
        // The track's top, a raised button, above the knob.
        EXPECT_EQ(start.at(x + 1, tops[i] + 1), 3);
        EXPECT_EQ(start.at(x + 3, tops[i] + 2), 2);
        EXPECT_EQ(start.at(x + 5, tops[i] + 3), 0);
    }
    EXPECT_EQ(compare(start, magnifier_at(79, 178)), "");
    EXPECT_EQ(compare(start, blank_view()), "") << "slot 0 has no picture";
    // The background's marks for the start choices.
    EXPECT_EQ(compare(start, mark(7, 9, true)), "");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(compare(start, mark(7, 28 + 8 * k, k == 0)), "") << k;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(compare(start, mark(7, 77 + 8 * k, k == 0)), "") << k;
}

// OK with the live view: the picture appears while it comes, stays when the
// space bar ends the reception, is saved into slot 3 and comes back when
// slot 3 is selected again.
TEST_F(RunTest, ReceivesSavesAndBrowses) {
    write_blank_album();
    ProgramRun run =
        run_program(OK + "wait prints\n" + shot("live") + "key tap space\nwait 20\n" +
                    shot("received") + slot(3) + held(280, 81, "saving") + shot("saved") + slot(0) +
                    shot("slot0") + slot(3) + shot("slot3") + QUIT);
    expect_ended(run);
    EXPECT_EQ(run.console, THANKS);
    std::vector<uint8_t> picture = gameboy_test_picture();
    EXPECT_EQ(read_file("GBPIC003.DAT"), picture);
    std::vector<uint8_t> album = read_file("ALBUM.DAT");
    ASSERT_EQ(album.size(), 602u);
    EXPECT_EQ(album[0] | album[1] << 8, 40);
    for (int k = 0; k < 40; ++k) {
        const uint8_t *entry = &album[size_t(2 + 15 * k)];
        EXPECT_EQ(entry[0] | entry[1] << 8, k == 3 ? 5760 : 0) << k;
        if (k == 3) {
            EXPECT_STREQ(reinterpret_cast<const char *>(entry + 2), "GBPIC003.DAT");
        }
    }

    auto shots = read_screenshots({"live", "received", "saving", "saved", "slot0", "slot3"});
    EXPECT_EQ(compare(shots["live"], control("ok", true)), "");
    EXPECT_EQ(compare(shots["live"], view(picture, 0)), "") << "drawn by the live view";
    EXPECT_EQ(compare(shots["received"], control("ok", false)), "");
    EXPECT_EQ(compare(shots["received"], view(picture, 0)), "");
    EXPECT_EQ(compare(shots["saving"], control("save", true)), "");
    EXPECT_EQ(compare(shots["saving"], blank_view()), "") << "slot 3 is empty";
    EXPECT_EQ(compare(shots["saving"], magnifier_at(103, 178)), "");
    EXPECT_EQ(compare(shots["saved"], control("save", false)), "");
    EXPECT_EQ(compare(shots["slot0"], blank_view()), "");
    EXPECT_EQ(compare(shots["slot0"], magnifier_at(79, 178)), "");
    EXPECT_EQ(compare(shots["slot0"], copy_of(shots["received"], 103, 178, 13, 13)), "")
        << "the strip comes back where the magnifier was";
    EXPECT_EQ(compare(shots["slot3"], view(picture, 0)), "");
}

// The option rows: each click sets the marks of its group.
TEST_F(RunTest, OptionRowsSetTheirMarks) {
    write_blank_album();
    struct Case {
        int x, y;
        bool live;
        int format, region;
    } cases[] = {
        {7, 7, false, 0, 0},
        {49, 14, true, 0, 0},
        {30, 34, true, 1, 0},
        {7, 42, true, 2, 0},
        {49, 56, true, 3, 0},
        {8, 58, true, 4, 0},
        {20, 65, true, 4, 0},
        {7, 89, true, 4, 1},
        {40, 91, true, 4, 2},
        {40, 81, true, 4, 0},
        {20, 26, true, 0, 0},
        // Between the bands, and left or right of them: nothing.
        {20, 33, true, 0, 0},
        {20, 70, true, 0, 0},
        {6, 10, true, 0, 0},
        {50, 29, true, 0, 0},
    };
    std::string steps;
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(cases); ++i) {
        names.push_back("option" + std::to_string(i));
        steps += click(cases[i].x, cases[i].y) + shot(names.back());
    }
    expect_ended(run_program(steps + QUIT));
    auto shots = read_screenshots(names);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(testing::Message() << "click at " << c.x << ", " << c.y);
        const Screenshot &s = shots[names[i]];
        EXPECT_EQ(compare(s, mark(7, 9, c.live)), "");
        for (int k = 0; k < 5; ++k) EXPECT_EQ(compare(s, mark(7, 28 + 8 * k, k == c.format)), "");
        for (int k = 0; k < 3; ++k) EXPECT_EQ(compare(s, mark(7, 77 + 8 * k, k == c.region)), "");
    }
}

// With the live view off nothing is drawn until the reception ends. A
// press of the right button runs its action once, however long it is
// held: here it turns the live view off and does not turn it back on.
TEST_F(RunTest, LiveViewOffShowsThePictureWhenTheReceptionEnds) {
    write_blank_album();
    ProgramRun run = run_program("move 20 10\npress right\nwait 300\nrelease right\n" +
                                 shot("off") + OK + "wait prints\n" + shot("receiving") +
                                 "key tap space\nwait 20\n" + shot("received") + QUIT);
    expect_ended(run);
    auto shots = read_screenshots({"off", "receiving", "received"});
    EXPECT_EQ(compare(shots["off"], mark(7, 9, false)), "");
    EXPECT_EQ(compare(shots["receiving"], blank_view()), "");
    EXPECT_EQ(compare(shots["received"], view(gameboy_test_picture(), 0)), "");
}

// A picture of three screens scrolls a tile row at a time, down to its
// last row and back; at either end the buttons only go down and up. A
// reception after scrolling starts from the top of the view: when nothing
// arrives the view stays blank, even under scroll up.
TEST_F(RunTest, ScrollsAThreeScreenPicture) {
    write_blank_album();
    std::vector<uint8_t> picture = numbered_picture(54);
    write_file("three.bin", picture);
    std::string steps = RECEIVE + shot("top") + SCROLL_UP + shot("still top") +
                        held(249, 168, "scrolling") + shot("one down");
    for (int i = 1; i < 36; ++i) steps += SCROLL_DOWN;
    steps += shot("bottom") + SCROLL_DOWN + shot("still bottom") + held(249, 38, "scrolling up") +
             shot("up one");
    for (int i = 0; i < 5; ++i) steps += SCROLL_UP;
    steps += shot("up six") + OK + "wait 300\nkey tap space\nwait 20\n" + shot("nothing came") +
             SCROLL_UP + shot("nothing above") + QUIT;
    expect_ended(run_program(steps, "--link gameboy:picture=three.bin"));
    auto shots =
        read_screenshots({"top", "still top", "scrolling", "one down", "bottom", "still bottom",
                          "scrolling up", "up one", "up six", "nothing came", "nothing above"});
    struct Case {
        const char *shot;
        int first_row;
    } cases[] = {{"top", 0},           {"still top", 0}, {"one down", 1}, {"bottom", 36},
                 {"still bottom", 36}, {"up one", 35},   {"up six", 30}};
    for (const Case &c : cases)
        EXPECT_EQ(compare(shots[c.shot], view(picture, c.first_row)), "") << c.shot;
    EXPECT_EQ(compare(shots["nothing came"], blank_view()), "");
    EXPECT_EQ(compare(shots["nothing above"], blank_view()), "");
    EXPECT_EQ(compare(shots["scrolling"], control("down", true)), "");
    EXPECT_EQ(compare(shots["scrolling up"], control("up", true)), "");
    for (const char *name : {"top", "still top", "one down", "bottom", "up six"}) {
        EXPECT_EQ(compare(shots[name], control("up", false)), "") << name;
        EXPECT_EQ(compare(shots[name], control("down", false)), "") << name;
    }
}

// Dragging the knobs: each follows the pointer to the rows that are whole
// values of its track and shows its value; presses on the knob's edge start
// no drag, and a drag let go over an option row runs no option.
TEST_F(RunTest, SlidersFollowTheirDrags) {
    write_blank_album();
    struct Case {
        const char *name;
        std::string steps;
        int values[4];
    } cases[] = {
        {"slider 0 up", "move 8 152\npress\nmove 8 140\nmove 8 135\nrelease\n", {45, 0, 0, 32}},
        {"past the top",
         "move 8 137\npress\nmove 8 131\nmove 8 120\nmove 8 60\nrelease\n",
         {49, 0, 0, 32}},
        {"to the top", "move 8 133\npress\nmove 8 130\nrelease\n", {50, 0, 0, 32}},
        {"slider 1, rows of 3",
         "move 23 182\npress\nmove 23 150\nmove 23 151\nrelease\n",
         {50, 10, 0, 32}},
        {"slider 2 to the top",
         "move 38 184\npress\nmove 38 135\nmove 38 134\nrelease\n",
         {50, 10, 15, 32}},
        {"slider 3", "move 57 149\npress\nmove 57 117\nmove 57 190\nrelease\n", {50, 10, 15, 63}},
        {"slider 3 down", "move 51 121\npress\nmove 51 180\nrelease\n", {50, 10, 15, 0}},
        {"knob left edge", "move 20 152\npress\nmove 20 170\nrelease\n", {50, 10, 15, 0}},
        {"knob top row", "move 23 150\npress\nmove 23 171\nrelease\n", {50, 10, 15, 0}},
        {"let go in the live view row",
         "move 23 152\npress\nmove 23 165\nmove 23 10\nrelease\n",
         {50, 5, 15, 0}},
        {"let go in a region row",
         "move 8 132\npress\nmove 8 175\nmove 8 95\nrelease\n",
         {5, 5, 15, 0}},
    };
    std::string steps;
    std::vector<std::string> names;
    for (const Case &c : cases) {
        names.push_back(c.name);
        steps += c.steps + shot(c.name);
    }
    expect_ended(run_program(steps + QUIT));
    auto shots = read_screenshots(names);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Screenshot &s = shots[c.name];
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            int x = 5 + 15 * i;
            int step = i == 1 || i == 2 ? 3 : 1;
            int knob_y = 180 - c.values[i] * step;
            EXPECT_EQ(compare(s, readout(c.values[i], x - 2, 185)), "");
            Expected knob(x, knob_y, 8, 4);
            knob.sprite(x, knob_y, sprite_knob);
            EXPECT_EQ(compare(s, knob), "");
            // Everywhere else the track, as a raised button draws it.
            int top = i == 3 ? 117 : i == 0 ? 130 : 135;
            for (int y = top + 3; y <= 180; ++y) {
                if (y >= knob_y && y < knob_y + 4) continue;
                const int track[] = {3, 2, 1, 1, 0, 3};
                for (int k = 0; k < 6; ++k)
                    ASSERT_EQ(s.at(x + 1 + k, y), track[k])
                        << "track at " << x + 1 + k << ", " << y;
            }
        }
        EXPECT_EQ(compare(s, mark(7, 9, true)), "") << "the live view stays on";
        for (int k = 0; k < 3; ++k) EXPECT_EQ(compare(s, mark(7, 77 + 8 * k, k == 0)), "");
    }
}

// Where the bands end: PRINT answers from row 113, the scroll buttons from
// column 245 and within rows 33 to 44 and 163 to 174.
TEST_F(RunTest, ButtonsAnswerWithinTheirBands) {
    write_blank_album();
    struct Case {
        int x, y;
        const char *button;
        bool pressed;
    } cases[] = {
        {280, 110, "print at start", false},
        {280, 112, "print at start", false},
        {263, 116, "print at start", false},
        {280, 113, "print", true},
        {300, 121, "print", true},
        {243, 38, "up", false},
        {244, 38, "up", false},
        {245, 38, "up", true},
        {254, 33, "up", true},
        {249, 32, "up", false},
        {255, 38, "up", false},
        {249, 162, "down", false},
        {249, 163, "down", true},
        {245, 174, "down", true},
        {249, 175, "down", false},
        {244, 170, "down", false},
        {280, 122, "print", false}, // raised again, its label three pixels left
    };
    // The whole first screen to print: region 1.
    std::string steps = click(20, 86);
    std::vector<std::string> names;
    for (const Case &c : cases) {
        names.push_back("press" + std::to_string(names.size()));
        steps += held(c.x, c.y, names.back());
    }
    ProgramRun run = run_program(steps + QUIT, "--printer-output sheet.png");
    expect_ended(run);
    auto shots = read_screenshots(names);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(testing::Message() << "press at " << c.x << ", " << c.y);
        EXPECT_EQ(compare(shots[names[i]], control(c.button, c.pressed)), "");
    }
    // Two presses on PRINT, two sheets.
    EXPECT_TRUE(file_exists("sheet-2.png"));
    EXPECT_FALSE(file_exists("sheet-3.png"));
}

// Clicking the slot already selected loads nothing: the picture just
// received stays and is what SAVE stores. A short picture leaves the rest
// of the view blank. The magnifier in the second strip row reaches below
// the screen, and the strip comes back when it leaves.
TEST_F(RunTest, AlbumStripSelection) {
    write_blank_album();
    std::vector<uint8_t> stored = numbered_picture(18), short_picture = numbered_picture(2);
    store(0, stored);
    store(1, short_picture);
    ProgramRun run =
        run_program(shot("start") + RECEIVE + slot(0) + shot("same slot") + SAVE + slot(1) +
                    shot("short") + slot(25) + shot("slot 25") + slot(39) + shot("slot 39") +
                    click(123, 182) + shot("slot 5") + slot(0) + shot("back") + QUIT);
    expect_ended(run);
    std::vector<uint8_t> picture = gameboy_test_picture();
    EXPECT_EQ(read_file("GBPIC000.DAT"), picture);
    auto shots =
        read_screenshots({"start", "same slot", "short", "slot 25", "slot 39", "slot 5", "back"});
    EXPECT_EQ(compare(shots["start"], view(stored, 0)), "");
    EXPECT_EQ(compare(shots["same slot"], view(picture, 0)), "");
    EXPECT_EQ(compare(shots["same slot"], magnifier_at(79, 178)), "");
    EXPECT_EQ(compare(shots["short"], view(short_picture, 0)), "") << "blank below two rows";
    EXPECT_EQ(compare(shots["slot 25"], magnifier_at(119, 189)), "");
    EXPECT_EQ(compare(shots["slot 25"], blank_view()), "");
    EXPECT_EQ(compare(shots["slot 39"], magnifier_at(231, 189)), "");
    EXPECT_EQ(compare(shots["slot 39"], copy_of(shots["start"], 119, 189, 13, 11)), "");
    EXPECT_EQ(compare(shots["slot 5"], magnifier_at(119, 178)), "");
    EXPECT_EQ(compare(shots["slot 5"], copy_of(shots["start"], 231, 189, 13, 11)), "");
    EXPECT_EQ(compare(shots["back"], view(picture, 0)), "") << "as saved into slot 0";
}

// Without "PIXOR.pcx" here or in the data directory the run says where it
// looked on stderr before the screen opens, shows that it is missing, waits
// for a key and ends with status 1; with no key to come it ends at once. A
// copy of pixor outside the build tree, with no share/pixor beside its bin/,
// has the background nowhere.
TEST_F(RunTest, MissingBackgroundEndsTheRun) {
    const std::string message = "Error cannot load pcx file !\n\nFile Missing (PIXOR.pcx)\n\n";
    ASSERT_EQ(std::remove("PIXOR.pcx"), 0);
    ASSERT_EQ(run_command(std::string("mkdir bin && cp '") + PIXOR_BINARY + "' bin/"), 0);
    std::string here = directory;
    const std::string looked = "pixor: PIXOR.pcx not found: looked in the current directory (" +
                               here + "), " + here + "/share/pixor\n";
    write_blank_album();
    write_file("script.txt", bytes_of("wait 300\nscreenshot waiting.png\nkey tap enter\nwait 300\n"
                                      "screenshot after.png\n"));
    int status = run_command("bin/pixor --headless --script script.txt >console.txt 2>errors.txt");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text_of(read_file("console.txt")), message);
    EXPECT_EQ(text_of(read_file("errors.txt")), looked);
    EXPECT_TRUE(file_exists("waiting.png"));
    EXPECT_FALSE(file_exists("after.png"));
    status = run_command("bin/pixor --headless >console.txt 2>errors.txt </dev/null");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text_of(read_file("console.txt")), message);
    EXPECT_EQ(text_of(read_file("errors.txt")), looked);
}

// The background missing here is read from the data directory: the
// installed one beside the executable, or from the build tree the source
// tree's data/. The first screen is the same either way.
TEST_F(RunTest, BackgroundComesFromTheDataDirectory) {
    write_blank_album();
    ProgramRun here = run_program("screenshot here.png\nquit\n");
    ASSERT_EQ(std::remove("PIXOR.pcx"), 0);
    ProgramRun built = run_program("screenshot built.png\nquit\n");
    ASSERT_EQ(run_command(std::string("mkdir -p prefix/bin prefix/share/pixor && cp '") +
                          PIXOR_BINARY + "' prefix/bin/ && cp '" + PIXOR_SOURCE +
                          "/data/PIXOR.pcx' prefix/share/pixor/"),
              0);
    write_file("script.txt", bytes_of("screenshot installed.png\nquit\n"));
    int installed = run_command(
        "prefix/bin/pixor --headless --script script.txt >console.txt 2>errors.txt </dev/null");
    EXPECT_EQ(here.status, 0) << here.errors;
    EXPECT_EQ(built.status, 0) << built.errors;
    EXPECT_EQ(built.errors, "");
    EXPECT_EQ(installed, 0) << text_of(read_file("errors.txt"));
    EXPECT_EQ(text_of(read_file("errors.txt")), "");
    EXPECT_FALSE(file_exists("PIXOR.pcx")) << "found, not copied";
    EXPECT_EQ(read_file("built.png"), read_file("here.png"));
    EXPECT_EQ(read_file("installed.png"), read_file("here.png"));
}

// A script that ends closes the window: wherever the run is, it ends as
// QUIT would, with the closing line and whole files.
TEST_F(RunTest, ClosingTheWindowEndsTheRun) {
    struct Case {
        const char *name;
        std::string steps;
        bool saved;
    } cases[] = {
        {"in the album message", "wait 100\n", false},
        {"in the main loop", "key tap enter\nmove 100 100\n", false},
        {"during a reception", "key tap enter\n" + OK + "wait 3000\n", false},
        {"holding SAVE", "key tap enter\nmove 280 81\npress\nwait 100\n", true},
        {"during a drag", "key tap enter\nmove 8 152\npress\nmove 8 140\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run_command("rm -f ALBUM.DAT GBPIC000.DAT"), 0);
        ProgramRun run = run_program(c.steps);
        expect_ended(run);
        EXPECT_EQ(run.console, NO_ALBUM + THANKS);
        EXPECT_EQ(file_exists("ALBUM.DAT"), c.saved);
        if (c.saved) {
            EXPECT_EQ(read_file("ALBUM.DAT").size(), 602u);
            EXPECT_TRUE(file_exists("GBPIC000.DAT"));
        }
        // Nothing half-written is left beside the files.
        std::string listing;
        run_command("ls", &listing);
        std::istringstream files(listing);
        for (std::string file; files >> file;) {
            bool known = file == "PIXOR.pcx" || file == "script.txt" || file == "console.txt" ||
                         file == "errors.txt" || file == "ALBUM.DAT" || file == "GBPIC000.DAT";
            EXPECT_TRUE(known) << file;
        }
    }
}

} // namespace
