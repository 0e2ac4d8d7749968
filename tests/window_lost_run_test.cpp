// SPDX-License-Identifier: GPL-3.0-or-later
// The window taken away during a reception, under Xvfb: destroyed by
// another X client, its connection killed by the server, the server gone.
// PIXOR ends as SIGTERM ends it: one line saying why, the files put in
// place, status 1, never a crash. A server that stops answering does not
// hold up the end of a run either.
#include "tests/support/program_run.h"

namespace {

using WindowLostTest = ProgramTest;

TEST_F(WindowLostTest, ALostWindowEndsTheRunAsASignalDoes) {
    if (!have_display_tools()) GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    copy_background();
    write_blank_album();
    struct Case {
        const char *name;
        std::string take_away; // shell commands, with $window and $server
        std::string said;      // the one line on stderr
        int status = 1;
    } cases[] = {
        {"the window destroyed by another client", std::string(PIXOR_DESTROY_WINDOW) + " $window",
         "pixor: the window was destroyed"},
        {"the client killed by the server", "xdotool windowkill $window",
         "pixor: the display was lost"},
        {"the server gone", "kill $server", "pixor: the display was lost"},
        {"the server stopped, then SIGTERM", "kill -STOP $server; sleep 0.5; kill -TERM $pixor", "",
         143},
    };
    // The host's X11 libraries keep memory past the exit: no leak check.
    const std::string pixor = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
                              std::string(PIXOR_BINARY);
    for (const Case &c : cases)
        // A crash came in one run of four: a few rounds each.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(c.name + std::string(", round ") + std::to_string(round));
            run_command("rm -f port.log console.txt errors.txt");
            // The server of this run's own xvfb-run, which it may end: its
            // lock file holds its process id.
            const std::string script =
                "ulimit -c 0\n"
                "read server </tmp/.X${DISPLAY#:}-lock\n" +
                pixor +
                " --link gameboy:prints=20 --port-log port.log >console.txt 2>errors.txt "
                "</dev/null &\n"
                "pixor=$!\n"
                "window=$(xdotool search --sync --name '^PIXOR$' | head -1)\n"
                "sleep 0.5\n"
                "xdotool mousemove --window $window 841 170; sleep 0.2\n"
                "xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 1\n" +
                c.take_away + "\n" + await_pixor(10) + "kill -CONT $server\n";
            write_file("drive.sh", bytes_of(script));
            std::string output = run_under_xvfb("drive.sh");
            // All it said, but for the link's note on its priority.
            std::string errors;
            run_command("grep -v 'no real-time priority' errors.txt", &errors);
            EXPECT_NE(output.find("status " + std::to_string(c.status) + "\n"), std::string::npos)
                << output << errors;
            EXPECT_EQ(text_of(read_file("console.txt")), "Thanks for using PIXOR V1.3\n") << errors;
            EXPECT_EQ(errors.rfind(c.said, 0), 0u) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.said.empty() ? 0 : 1)
                << errors;
            EXPECT_EQ(run_command("grep -q '^0 ' port.log"), 0)
                << "the port log was not put in place";
        }
}

} // namespace
