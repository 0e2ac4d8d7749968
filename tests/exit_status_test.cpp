// SPDX-License-Identifier: GPL-3.0-or-later
// Both programs give one status for each kind of fault: 2 when the command
// line is wrong, 1 when what it names cannot be had.
#include "tests/support/album_support.h"

namespace {

class ExitStatusTest : public ProgramTest {};

TEST_F(ExitStatusTest, EachKindOfFaultHasOneStatusInBothPrograms) {
    // With a picture in slot 0, "print 0" has something to print and the fault left to report is
    // the missing board.
    store_slot_0(5760);
    const std::string none = "/dev/ttyPIXOR-NONE";
    // The baud=0 cases name the same missing device as the first four but expect 2: a wrong value
    // has to be reported before the device is tried. The commands go through a shell, so ''
    // arrives as an empty argument.
    struct Case {
        std::string command;
        int status;
        const char *says;
    } cases[] = {
        {"pixor --headless --link capture:" + none, 1, "no such device"},
        {"pixor --headless --link printer-board:" + none, 1, "no such device"},
        {"pixor-album capture " + none, 1, "no such device"},
        {"pixor-album print 0 --board " + none, 1, "no such device"},
        {"pixor --headless --link capture:" + none + ",baud=0", 2, "baud=0"},
        {"pixor --headless --link printer-board:" + none + ",baud=0", 2, "baud=0"},
        {"pixor-album capture " + none + " --baud 0", 2, "--baud"},
        {"pixor-album print 0 --board " + none + " --baud 0", 2, "--baud"},
        {"pixor -C '' --headless", 2, "-C needs a directory"},
        {"pixor-album -C '' list", 2, "-C needs a directory"},
        {"pixor -C " + directory + "/none --headless", 1, "cannot enter"},
        {"pixor-album -C " + directory + "/none list", 1, "cannot enter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // The longer name has to be the one tested, since "pixor" begins both commands. The 11 and
        // 5 below are the lengths of the two names, which the real binary's path replaces.
        bool album_tool = c.command.rfind("pixor-album", 0) == 0;
        std::string binary = album_tool ? PIXOR_ALBUM_BINARY : PIXOR_BINARY;
        std::string output;
        int status = run_command(
            binary + c.command.substr(album_tool ? 11 : 5) + " 2>&1 </dev/null", &output);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_EQ(line_count(output), 1) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

} // namespace
