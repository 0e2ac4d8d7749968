// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are FIFOs whose reader takes nothing, or leaves: the reader
// sets the pace while the run goes on, but an ending signal still ends the
// run within a second, and a reader that leaves is a write error, never
// the end of the process.
#include "tests/support/program_run.h"

namespace {

const std::string OK = click(280, 47);
const std::string QUIT = click(280, 64);
const std::string EXPORT = click(280, 98);
const std::string PRINT = click(280, 116);

using StalledReaderTest = ProgramTest;

TEST_F(StalledReaderTest, AReaderThatTakesNothingOrLeavesNeverHoldsTheEnd) {
    copy_background();
    // Slot 0 holds a screen, whose print writes half a megabyte of port log.
    store_slot_0(5760);
    const std::string print = click(92, 176) + click(84, 176) + PRINT + QUIT;
    struct Case {
        const char *name;
        const char *fifo;
        int reader_s; // how long the reader holds the FIFO open, reading nothing
        std::string steps, options;
        bool signalled; // SIGTERM after 1.5 s
        std::string error;
    } cases[] = {
        {"a port log nobody reads, SIGTERM during a print", "port.log", 60, print,
         "--port-log port.log", true, "cannot write port.log: its reader takes nothing"},
        {"a dump nobody reads, SIGTERM during EXPORT", "Data.out", 60,
         OK + "wait prints\nkey tap space\nwait 20\nclick 20 61\n" + EXPORT + QUIT, "", true,
         "cannot write Data.out: its reader takes nothing"},
        {"a port log whose reader leaves", "port.log", 1, print, "--port-log port.log", false,
         "cannot write port.log: Broken pipe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        run_command(std::string("rm -f console.txt errors.txt ") + c.fifo);
        write_file("script.txt", bytes_of(c.steps));
        const std::string script = std::string("mkfifo ") + c.fifo + "\n" + "sleep " +
                                   std::to_string(c.reader_s) + " 3<" + c.fifo + " &\n" +
                                   "reader=$!\n" + PIXOR_BINARY +
                                   " --headless --script script.txt " + c.options +
                                   " >console.txt 2>errors.txt </dev/null &\n"
                                   "pixor=$!\n" +
                                   (c.signalled ? "sleep 1.5\nkill -TERM $pixor\n" : "") +
                                   await_pixor(5) + "kill $reader 2>/dev/null\n";
        write_file("drive.sh", bytes_of(script));
        std::string output;
        run_command("timeout 60 bash drive.sh 2>&1", &output);
        std::string errors = text_of(read_file("errors.txt"));
        EXPECT_EQ(output.find("hung"), std::string::npos) << output << errors;
        EXPECT_NE(output.find(c.signalled ? "status 143" : "status 1\n"), std::string::npos)
            << output << errors;
        EXPECT_EQ(text_of(read_file("console.txt")), "Thanks for using PIXOR V1.3\n") << errors;
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
}

} // namespace
