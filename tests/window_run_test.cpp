// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a real window under Xvfb, xdotool as the user: OK, the
// space bar, SAVE, and the window closed.
#include <cstring>

#include "machine/peers/gameboy.h"
#include "tests/support/program_run.h"

namespace {

using WindowRunTest = ProgramTest;

// Under ThreadSanitizer a port write costs about what the pacing does, so
// an unpaced print is no quicker there.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool UNPACED_WRITES_ARE_FAST = false;
#else
constexpr bool UNPACED_WRITES_ARE_FAST = true;
#endif
#elif defined(__SANITIZE_THREAD__)
constexpr bool UNPACED_WRITES_ARE_FAST = false;
#else
constexpr bool UNPACED_WRITES_ARE_FAST = true;
#endif

TEST_F(WindowRunTest, ReceivesAndSavesWithTheMouseAndTheSpaceBar) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    copy_background();
    write_blank_album();
    // The window is 960 x 720: screen pixel (x, y) is shown from window
    // pixel (3x, 3.6y). OK is at screen (280, 47), SAVE at (280, 81).
    // The host's X11 libraries keep memory past the exit: no leak check.
    const std::string script =
        WINDOW_PIXOR_ENVIRONMENT + std::string(PIXOR_BINARY) +
        " --link gameboy:clock=32768,gap=30 >console.txt 2>errors.txt </dev/null &\n"
        "pixor=$!\n"
        "window=$(xdotool search --sync --name '^PIXOR$' | head -1)\n"
        "sleep 0.5\n" +
        WINDOW_PRESS +
        "press 841 170\n"
        // The print takes about two seconds at 32768 Hz.
        "sleep 6\n"
        "xdotool key space\n"
        "sleep 0.5\n"
        "press 841 292\n"
        "xdotool mousemove --window $window 955 715\n"
        "sleep 0.5\n"
        "import -window $window window.png\n"
        // Ended as QUIT ends it, then by the signal.
        "kill -TERM $pixor\n"
        "wait $pixor\n"
        "echo status $?\n";
    write_file("drive.sh", bytes_of(script));
    std::string output = run_under_xvfb("drive.sh");
    EXPECT_NE(output.find("status 143"), std::string::npos) << output;
    EXPECT_EQ(text_of(read_file("console.txt")), "Thanks for using PIXOR V1.3\n")
        << text_of(read_file("errors.txt"));
    std::vector<uint8_t> picture = gameboy_test_picture();
    EXPECT_EQ(read_file("GBPIC000.DAT"), picture);

    // The window's picture, one sample from the middle of each screen
    // pixel, read as a screenshot of the screen.
    const std::string sample = "from PIL import Image\n"
                               "window = Image.open('window.png').convert('RGB')\n"
                               "print(window.size[0], window.size[1])\n"
                               "screen = Image.new('RGB', (320, 200))\n"
                               "for y in range(200):\n"
                               "    for x in range(320):\n"
                               "        screen.putpixel((x, y), window.getpixel((3 * x + 1, "
                               "int(3.6 * y + 1.8))))\n"
                               "screen.save('screen.png')\n";
    write_file("sample.py", bytes_of(sample));
    output.clear();
    ASSERT_EQ(run_command(system_python() + " sample.py 2>&1", &output), 0) << output;
    EXPECT_EQ(output, "960 720\n");
    auto shots = read_screenshots({"screen"});
    EXPECT_EQ(compare(shots["screen"], view(picture, 0)), "");
    EXPECT_EQ(compare(shots["screen"], control("save", false)), "");
    EXPECT_EQ(compare(shots["screen"], control("ok", false)), "");
}

} // namespace

// A DISPLAY that cannot be reached, or a driver that shows nothing: one
// line and status 2, never a run nobody can see; and nothing else, also
// without XDG_RUNTIME_DIR, where Wayland's library would add a line of its
// own.
TEST(WindowDisplayTest, NoVisibleWindowIsSaid) {
    for (const char *environment : {"XDG_RUNTIME_DIR=/tmp DISPLAY=:987",
                                    "XDG_RUNTIME_DIR=/tmp DISPLAY=:987 SDL_VIDEODRIVER=offscreen",
                                    "DISPLAY=:987", "DISPLAY=:987 WAYLAND_DISPLAY=wayland-0"}) {
        SCOPED_TRACE(environment);
        // The host's display libraries keep memory past the exit: no leak check.
        std::string output;
        int status = run_command(
            std::string("env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR ASAN_OPTIONS=detect_leaks=0 ") +
                environment + " timeout 20 " + PIXOR_BINARY + " --link none 2>&1 </dev/null",
            &output);
        EXPECT_EQ(status, 2) << output;
        EXPECT_EQ(output, "pixor: cannot open a window: display ':987' cannot be reached "
                          "(--headless runs without one)\n");
    }
}

// The title notes what SAVE and EXPORT did for a few seconds, then says
// PIXOR again.
TEST_F(WindowRunTest, TitleNotesSaveAndExport) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    copy_background();
    store_slot_0(18 * 320);
    const std::string script = WINDOW_PRESS + WINDOW_TITLE + WINDOW_PIXOR_ENVIRONMENT +
                               std::string(PIXOR_BINARY) +
                               " --link none >console.txt 2>errors.txt </dev/null &\n"
                               "pixor=$!\n"
                               "window=$(xdotool search --sync --name '^PIXOR$' | head -1)\n"
                               "sleep 0.5\n"
                               "press 252 634\n" // slot 0: its picture
                               "press 841 292\n" // SAVE
                               "title 'PIXOR - saved in slot 0'\n"
                               "press 841 353\n" // EXPORT
                               "title 'PIXOR - GBPIC000.BMP written'\n"
                               "title PIXOR\n"
                               "kill -TERM $pixor; wait $pixor\n";
    write_file("drive.sh", bytes_of(script));
    std::string output = run_under_xvfb("drive.sh");
    EXPECT_NE(output.find("title: PIXOR - saved in slot 0\ntitle: PIXOR - GBPIC000.BMP written\n"
                          "title: PIXOR\n"),
              std::string::npos)
        << output << text_of(read_file("errors.txt"));
    EXPECT_TRUE(file_exists("GBPIC000.BMP"));
}

// The title says what the program waits for, which its screen does not:
// a key after the first screen's message, the space bar during a
// reception. No library adds a line of its own on stderr, also without
// XDG_RUNTIME_DIR.
TEST_F(WindowRunTest, TitleSaysWhatTheProgramWaitsFor) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    copy_background(); // and no album: the first screen waits for a key
    const std::string script = WINDOW_PRESS + WINDOW_TITLE + "unset XDG_RUNTIME_DIR\n" +
                               WINDOW_PIXOR_ENVIRONMENT + std::string(PIXOR_BINARY) +
                               " --link none >console.txt 2>errors.txt </dev/null &\n"
                               "pixor=$!\n"
                               "window=$(xdotool search --sync --name '^PIXOR' | head -1)\n"
                               "title 'PIXOR - press a key'\n"
                               "xdotool key space\n"
                               "title PIXOR\n"
                               "sleep 0.5\n"
                               "press 841 170\n" // OK
                               "title 'PIXOR - receiving: the space bar ends it'\n"
                               "xdotool key space\n"
                               "title PIXOR\n"
                               "kill -TERM $pixor; wait $pixor\n";
    write_file("drive.sh", bytes_of(script));
    std::string output = run_under_xvfb("drive.sh");
    EXPECT_NE(output.find("title: PIXOR - press a key\ntitle: PIXOR\n"
                          "title: PIXOR - receiving: the space bar ends it\ntitle: PIXOR\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(text_of(read_file("console.txt")),
              "Picture Album not found (Blank Album created)\nThanks for using PIXOR V1.3\n");
    EXPECT_EQ(text_of(read_file("errors.txt")), "");
}

// In the window: a silent peer does not hold the machine, a failed SAVE
// shows in the title, a print ends at once when the window closes, and a
// fatal signal at the console's key wait leaves the terminal as it was.
TEST_F(WindowRunTest, SilentPeerFailedSaveClosedPrintAndFatalSignal) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    copy_background();
    // Slot 0: a picture of 100 tile rows, whose print takes 15 s at speed 30.
    const std::vector<uint8_t> album = store_slot_0(100 * 320);
    ASSERT_EQ(run_command("chmod 444 ALBUM.DAT && mkdir keys && cp PIXOR.pcx keys/"), 0);
    const std::string pixor = WINDOW_PIXOR_ENVIRONMENT + std::string(PIXOR_BINARY);
    const std::string tty_probe =
        "import os, pty, signal, subprocess, sys, termios, time\n"
        "master, slave = pty.openpty()\n"
        "child = subprocess.Popen(sys.argv[1:], stdin=slave, stdout=slave, stderr=slave, "
        "cwd='keys')\n"
        "seen = b''\n"
        "deadline = time.time() + 20\n"
        "while b'Blank Album' not in seen and time.time() < deadline:\n"
        "    seen += os.read(master, 1024)\n"
        "time.sleep(0.5)\n"
        "child.send_signal(signal.SIGQUIT)\n"
        "child.wait(20)\n"
        "lflag = termios.tcgetattr(slave)[3]\n"
        "print('echo', 'on' if lflag & termios.ECHO else 'off')\n";
    write_file("tty_probe.py", bytes_of(tty_probe));
    const std::string script =
        "ulimit -c 0\n" + WINDOW_PRESS + WINDOW_TITLE +
        "ended() {\n"
        "    for i in $(seq 50); do kill -0 $pixor 2>/dev/null || break; sleep 0.1; done\n"
        "    if kill -0 $pixor 2>/dev/null; then echo hung; kill -9 $pixor; fi\n"
        "    wait $pixor; echo status $?\n"
        "}\n" +
        pixor +
        " --link 'exec:sleep 60' >console.txt 2>errors.txt </dev/null &\n"
        "pixor=$!\n"
        "window=$(xdotool search --sync --name '^PIXOR$' | head -1)\n"
        "sleep 0.5\n"
        "press 841 170\n" // OK: the peer never says a thing
        "sleep 0.5\n"
        "xdotool key space\n"
        "sleep 0.5\n"
        "press 841 292\n" // SAVE
        "title 'PIXOR - pixor: cannot write ALBUM.DAT: the file is read-only'\n"
        "kill -TERM $pixor\n"
        "ended\n" +
        (UNPACED_WRITES_ARE_FAST
             ? pixor + " --link none >console2.txt 2>errors2.txt </dev/null &\n"
                       "pixor=$!\n"
                       "window=$(xdotool search --sync --name '^PIXOR$' | head -1)\n"
                       "sleep 0.5\n"
                       "press 841 417\n" // PRINT
                       "sleep 0.5\n"
                       "kill -TERM $pixor\n"
                       "ended\n"
             : std::string()) +
        system_python() + " tty_probe.py " + PIXOR_BINARY + " --link none\n";
    write_file("drive.sh", bytes_of(script));
    std::string output = run_under_xvfb("drive.sh");
    EXPECT_EQ(output.find("hung"), std::string::npos) << output;
    EXPECT_NE(output.find("title: PIXOR - pixor: cannot write ALBUM.DAT: the file is read-only"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(UNPACED_WRITES_ARE_FAST ? "status 143\nstatus 143\n" : "status 143\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("echo on"), std::string::npos) << output;
    EXPECT_EQ(text_of(read_file("console.txt")), "Thanks for using PIXOR V1.3\n")
        << text_of(read_file("errors.txt"));
    EXPECT_EQ(read_file("ALBUM.DAT"), album) << "the read-only album was replaced";
}
