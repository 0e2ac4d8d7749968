// SPDX-License-Identifier: GPL-3.0-or-later
// The two tools' command lines speak alike: --version and --help, values
// after '=' or as the next word, unambiguous prefixes, -- ending the
// options, - for standard input or output, one "NAME: " line for what is
// wrong; -C, --user-album and -q.
#include <sys/stat.h>

#include "tests/support/album_support.h"

namespace {

const std::string QUIT_STEPS = "key tap space\nquit\n";

struct ToolRun {
    int status;
    std::string output, errors;
};

// TOOL ARGUMENTS in the test's directory, stdin from `input`.
ToolRun run_tool(const std::string &tool, const std::string &arguments,
                 const std::string &input = "/dev/null", const std::string &environment = "") {
    ToolRun run;
    run.status =
        run_command(environment + " " + tool + " " + arguments + " >out.txt 2>err.txt <" + input);
    run.output = text_of(read_file("out.txt"));
    run.errors = text_of(read_file("err.txt"));
    return run;
}

class CommandLineTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        copy_background();
        write_file("script.txt", bytes_of(QUIT_STEPS));
        save_slot(2, numbered_picture(18), 5760);
    }
};

TEST_F(CommandLineTest, BothToolsTakeTheSameForms) {
    const std::string pixor = std::string(PIXOR_BINARY) + " --headless";
    const std::string album = PIXOR_ALBUM_BINARY;
    const std::string thanks = "Thanks for using PIXOR V1.3\n";
    struct Case {
        std::string tool, arguments;
        int status;
        std::string output; // what standard output starts with
        std::string error;  // in the one line on stderr; "" for no line
    } cases[] = {
        {PIXOR_BINARY, "--version", 0, "pixor " PIXOR_VERSION "\n", ""},
        {album, "--version", 0, "pixor-album " PIXOR_VERSION "\n", ""},
        {PIXOR_BINARY, "--help", 0, "Usage: pixor ", ""},
        {PIXOR_BINARY, "-h", 0, "Usage: pixor ", ""},
        {album, "--help", 0, "Usage: pixor-album ", ""},
        {album, "png --help", 0, "Usage: pixor-album ", ""},
        {PIXOR_BINARY, "--vers", 0, "pixor " PIXOR_VERSION "\n", ""},
        {album, "--vers", 0, "pixor-album " PIXOR_VERSION "\n", ""},
        // Values after '=' or as the next word; prefixes.
        {pixor, "--script=script.txt --link=none --answers=printer", 0, thanks, ""},
        {pixor, "--script script.txt --link none --answers printer", 0, thanks, ""},
        {pixor, "--scr script.txt --li none --ans=printer --peer=100", 0, thanks, ""},
        {album, "png 2 --scale=2 --palette=Gray", 0, "", ""},
        {album, "png 2 --sc 2 --pal DMG", 0, "", ""},
        {album, "png --out=made 2", 0, "", ""},
        // Unknown, ambiguous, without their value or with one they take not.
        {pixor, "--bogus", 2, "", "pixor: unknown option '--bogus' (see pixor --help)"},
        {album, "--bogus list", 2, "", "pixor-album: unknown option '--bogus'"},
        {album, "png 2 --bogus=1", 2, "", "pixor-album: png: unknown option '--bogus=1'"},
        {PIXOR_BINARY, "--h", 2, "", "pixor: option '--h' is ambiguous"},
        {album, "capture x --s", 2, "", "pixor-album: capture: option '--s' is ambiguous"},
        {pixor, "--headless=yes", 2, "", "pixor: option '--headless' takes no value"},
        {album, "capture x --split=yes", 2, "", "pixor-album: capture: option '--split' takes no"},
        {pixor, "--script", 2, "", "pixor: --script needs a file"},
        {pixor, "--link", 2, "", "pixor: --link needs a value"},
        {pixor, "--printer-output -", 2, "",
         "pixor: --printer-output writes a file for each sheet"},
        {album, "png 2 --scale", 2, "", "pixor-album: png: --scale needs a value"},
        {album, "-C", 2, "", "pixor-album: -C needs a directory"},
        {album, "-x list", 2, "", "pixor-album: unknown option '-x'"},
        // -- ends the options: what follows is an argument.
        {pixor, "--script script.txt -- --link none", 2, "",
         "pixor: unexpected argument '--link': PIXOR takes options only"},
        {pixor, "stray", 2, "", "pixor: unexpected argument 'stray'"},
        {album, "png -- 2", 0, "", ""},
        {album, "png -- --scale", 2, "", "pixor-album: png: '--scale' is not a slot"},
        // -q leaves out what is only information.
        {album, "png 2 9", 0, "png: slot 9 is empty, skipped\n", ""},
        {album, "-q png 2 9", 0, "", ""},
        {album, "png --quiet 2 9", 0, "", ""},
        // Where the album is.
        {pixor, "-C nowhere --script script.txt", 1, "", "pixor: cannot enter nowhere: No such"},
        {album, "-C nowhere list", 1, "", "pixor-album: cannot enter nowhere: No such"},
        {pixor, "-C . --user-album", 2, "", "pixor: -C and --user-album: one or the other"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool + " " + c.arguments);
        ToolRun run = run_tool(c.tool, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << run.output;
        if (c.error.empty()) {
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_EQ(line_count(run.errors), 1) << run.errors;
            EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
            EXPECT_EQ(run.errors.rfind(c.tool == album ? "pixor-album: " : "pixor: ", 0), 0u);
        }
    }
    EXPECT_TRUE(file_exists("GBPIC002.png"));
    EXPECT_TRUE(file_exists("made/GBPIC002.png"));
}

// - is standard input for a script, a PNG or a capture, and standard
// output for the port log and one slot's PNG.
TEST_F(CommandLineTest, MinusIsStandardInputOrOutput) {
    ToolRun steps = run_tool(std::string(PIXOR_BINARY) + " --headless", "--script -", "script.txt");
    EXPECT_EQ(steps.status, 0) << steps.errors;
    EXPECT_EQ(steps.output, "Thanks for using PIXOR V1.3\n");
    ToolRun log =
        run_tool(std::string(PIXOR_BINARY) + " --headless", "--script script.txt --port-log -");
    EXPECT_EQ(log.status, 0) << log.errors;
    EXPECT_EQ(log.output, "Thanks for using PIXOR V1.3\n0 1\n");

    ToolRun png = run_tool(PIXOR_ALBUM_BINARY, "png 2 --out -");
    EXPECT_EQ(png.status, 0) << png.errors;
    EXPECT_FALSE(file_exists("GBPIC002.png"));
    write_file("piped.png", bytes_of(png.output));
    EXPECT_EQ(read_pngs({"piped.png"})[0].pixels, tile_pixels(numbered_picture(18), 144));
    ToolRun imported = run_tool(PIXOR_ALBUM_BINARY, "import - 7", "piped.png");
    EXPECT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(run_tool(PIXOR_ALBUM_BINARY, "png 7").status, 0);
    EXPECT_EQ(read_pngs({"GBPIC007.png"})[0].pixels, tile_pixels(numbered_picture(18), 144));
    ToolRun two = run_tool(PIXOR_ALBUM_BINARY, "png 2 7 --out -");
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.errors, "pixor-album: png: --out - writes one slot: name one\n");

    ToolRun capture =
        run_tool(PIXOR_ALBUM_BINARY, "capture -", PIXOR_FIXTURES "/captures/game-boy-camera.txt");
    EXPECT_EQ(capture.status, 0) << capture.errors;
    EXPECT_EQ(capture.output.rfind("capture-1.png: ", 0), 0u) << capture.output;
    EXPECT_TRUE(file_exists("capture-1.png"));
}

// -C runs in DIR, as if started there (paths are taken from DIR);
// --user-album in $XDG_DATA_HOME/pixor or ~/.local/share/pixor, made with
// its parents when missing. The album of a run is kept there, nowhere else.
TEST_F(CommandLineTest, AlbumDirectoryOfMinusCAndTheUsersOwn) {
    ASSERT_EQ(mkdir("elsewhere", 0777), 0);
    std::vector<uint8_t> album = read_file("ALBUM.DAT");
    // Past the missing album's message, SAVE.
    write_file("save.txt", bytes_of("key tap space\nclick 280 80\nquit\n"));
    const std::string pixor = std::string(PIXOR_BINARY) + " --headless --script $PWD/save.txt";
    EXPECT_EQ(run_tool(pixor, "-C elsewhere").status, 0);
    EXPECT_TRUE(file_exists("elsewhere/ALBUM.DAT"));
    EXPECT_EQ(run_tool(pixor, "--user-album", "/dev/null", "HOME=$PWD/home XDG_DATA_HOME=").status,
              0);
    EXPECT_TRUE(file_exists("home/.local/share/pixor/ALBUM.DAT"));
    EXPECT_EQ(
        run_tool(pixor, "--user-album", "/dev/null", "HOME=/nowhere XDG_DATA_HOME=$PWD/xdg").status,
        0);
    EXPECT_TRUE(file_exists("xdg/pixor/ALBUM.DAT"));
    ToolRun unset = run_tool(pixor, "--user-album", "/dev/null", "env -u HOME -u XDG_DATA_HOME");
    EXPECT_EQ(unset.status, 1);
    EXPECT_EQ(unset.errors, "pixor: --user-album: neither XDG_DATA_HOME nor HOME is set\n");
    EXPECT_EQ(read_file("ALBUM.DAT"), album);
    EXPECT_EQ(run_tool(PIXOR_ALBUM_BINARY, "-C elsewhere list").output,
              "slot  bytes  lines  file           picture\n(no pictures)\n");
}

} // namespace
