// SPDX-License-Identifier: GPL-3.0-or-later
// The machine in a real window under Xvfb, with xdotool as the user: the
// mouse, the keyboard, the scan-out at 4:3 and the close.
#include <sstream>

#include "tests/support/test_support.h"

namespace {

// Window pixels as "R G B" lines, in the order asked for.
std::vector<std::string> window_pixels(const std::string &png,
                                       const std::vector<std::pair<int, int>> &points,
                                       std::string *size) {
    std::string program = "from PIL import Image\n"
                          "image = Image.open('" +
                          png +
                          "').convert('RGB')\n"
                          "print(image.size[0], image.size[1])\n";
    for (auto [x, y] : points)
        program +=
            "print(*image.getpixel((" + std::to_string(x) + ", " + std::to_string(y) + ")))\n";
    write_file("pixels.py", std::vector<uint8_t>(program.begin(), program.end()));
    std::string output;
    EXPECT_EQ(run_command(system_python() + " pixels.py", &output), 0) << output;
    std::vector<std::string> lines;
    std::stringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    if (lines.empty()) return lines;
    *size = lines.front();
    lines.erase(lines.begin());
    return lines;
}

using WindowProbeTest = ProgramTest;

struct ProbeRun {
    std::string output; // the script's
    std::string seen;   // what the probe printed
    std::string errors; // its error stream
};

// Runs the window probe under Xvfb (1280 x 1024) with `environment` set,
// lets xdotool do `steps` on its window once it has been shown for half a
// second, then ends it with SIGTERM, and checks that it ended with status 0.
ProbeRun run_probe(const std::string &environment, const std::string &steps) {
    // The host's X11, GL and D-Bus libraries keep memory past the exit:
    // leaks are looked for in the headless runs, not here.
    const std::string script = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
                               environment + " " + std::string(PIXOR_WINDOW_PROBE) +
                               " --link none >probe.out 2>probe.err &\n"
                               "probe=$!\n"
                               "window=$(xdotool search --sync --name PIXOR | head -1)\n"
                               "sleep 0.5\n" +
                               steps +
                               "kill -TERM $probe\n"
                               "wait $probe\n"
                               "echo status $?\n";
    write_file("probe.sh", std::vector<uint8_t>(script.begin(), script.end()));
    std::string output = run_under_xvfb("probe.sh");
    EXPECT_NE(output.find("status 0"), std::string::npos) << output;
    std::vector<uint8_t> seen = read_file("probe.out");
    std::vector<uint8_t> errors = read_file("probe.err");
    return {output, std::string(seen.begin(), seen.end()),
            std::string(errors.begin(), errors.end())};
}

TEST_F(WindowProbeTest, PointerClickKeysAndCloseReachTheMachineAndTheScreenIsShownAtFourToThree) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    // Window 960 x 720 shows 320 x 200 three times as wide and 3.6 times as
    // high; window (300, 600) is screen pixel (100, 166).
    ProbeRun run = run_probe("", "import -window $window text.png\n"
                                 "xdotool key --window $window x\n"
                                 "sleep 0.5\n"
                                 "xdotool mousemove --window $window 300 600\n"
                                 "sleep 0.3\n"
                                 "xdotool click 1\n"
                                 "sleep 0.3\n"
                                 "import -window $window window.png\n"
                                 "xdotool key space\n"
                                 // Full screen and back: the PC hears Alt, not Enter.
                                 "xdotool key --window $window alt+Return\n"
                                 "sleep 0.3\n"
                                 "xdotool key --window $window alt+Return\n"
                                 "sleep 0.3\n"
                                 // 1000 x 700 fits the picture twice: 640 x 480
                                 // from (180, 110); (380, 510) is (100, 166) again.
                                 "xdotool windowsize $window 1000 700\n"
                                 "sleep 0.5\n"
                                 "xdotool mousemove --window $window 380 510 click 1\n"
                                 "sleep 0.3\n"
                                 "import -window $window resized.png\n");
    EXPECT_EQ(run.seen,
              "PIXOR probe: press a key\nkey 120\nready\nscan 2d\nscan ad\nleft 100 166\nup\nscan "
              "39\nscan b9\nscan 38\nscan b8\nscan 38\nscan b8\n"
              "left 100 166\nup\nclosed\n")
        << run.errors;

    // The text screen before mode 13h: 640 x 400 shown 640 x 480 in the
    // middle of the window, from (160, 120); the P of the first line at
    // its top left, light grey on black.
    std::string size;
    std::vector<std::string> pixels =
        window_pixels("text.png", {{161, 120}, {164, 121}, {165, 120}, {160, 120}}, &size);
    EXPECT_EQ(size, "960 720");
    EXPECT_EQ(pixels, (std::vector<std::string>{"170 170 170", "170 170 170", "0 0 0", "0 0 0"}));

    pixels = window_pixels(
        "window.png",
        {{10, 10}, {479, 300}, {480, 300}, {950, 715}, {301, 599}, {304, 603}, {346, 599}}, &size);
    EXPECT_EQ(size, "960 720");
    std::vector<std::string> expected = {
        "170 170 170", // colour 1, left half
        "170 170 170", // screen column 159
        "85 85 85",    // column 160: colour 2
        "85 85 85",    // the last row reaches the window's bottom
        "255 255 255", // the arrow's outline: colour 0
        "0 0 0",       // its inside: the pointer colour, 3
        "170 170 170", // transparent part of the shape
    };
    EXPECT_EQ(pixels, expected);

    pixels = window_pixels("resized.png",
                           {{179, 300},
                            {181, 300},
                            {400, 109},
                            {400, 111},
                            {819, 589},
                            {821, 591},
                            {380, 510},
                            {383, 513}},
                           &size);
    EXPECT_EQ(size, "1000 700");
    expected = {"0 0 0",    "170 170 170", "0 0 0",       "170 170 170",
                "85 85 85", "0 0 0",       "255 255 255", "0 0 0"};
    EXPECT_EQ(pixels, expected);
}

} // namespace

// Each way of presenting (PIXOR_RENDERER) letterboxes the picture alike and
// maps the pointer through the same letterbox, clamped outside it; the
// accelerated one falls back to the software renderer here.
TEST_F(WindowProbeTest, EveryPresenterLetterboxesAndMapsThePointerAlike) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    for (std::string presenter : {"surface", "software"}) {
        SCOPED_TRACE(presenter);
        // 1000 x 700 fits the picture twice: 640 x 480 from (180, 110).
        ProbeRun run = run_probe("PIXOR_RENDERER=" + presenter,
                                 "xdotool key --window $window x\n"
                                 "sleep 0.5\n"
                                 "xdotool windowsize $window 1000 700\n"
                                 "sleep 0.5\n"
                                 "xdotool mousemove --window $window 380 510 click 1\n"
                                 "sleep 0.3\n"
                                 "xdotool mousemove --window $window 10 690 click 1\n"
                                 "sleep 0.3\n"
                                 "import -window $window resized.png\n");
        EXPECT_EQ(run.seen,
                  "PIXOR probe: press a key\nkey 120\nready\nscan 2d\nscan ad\nleft 100 166\nup\n"
                  "left 0 199\nup\nclosed\n")
            << run.errors;
        std::string size;
        std::vector<std::string> pixels = window_pixels(
            "resized.png", {{179, 300}, {180, 300}, {400, 109}, {400, 110}, {819, 589}, {820, 589}},
            &size);
        EXPECT_EQ(size, "1000 700");
        EXPECT_EQ(pixels, (std::vector<std::string>{"0 0 0", "170 170 170", "0 0 0", "170 170 170",
                                                    "85 85 85", "0 0 0"}));
    }
}

TEST_F(WindowProbeTest, AnUnknownPresenterIsNamedAndTheRunFails) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    std::string output;
    int status = run_command("timeout 60 env PIXOR_RENDERER=gl " + xvfb_run() + " " +
                                 std::string(PIXOR_WINDOW_PROBE) + " --link none 2>&1 </dev/null",
                             &output);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("PIXOR_RENDERER is \"gl\": it must be accelerated, software or surface"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("press a key"), std::string::npos) << output;
}
