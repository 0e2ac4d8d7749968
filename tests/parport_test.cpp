// SPDX-License-Identifier: GPL-3.0-or-later
// The real cable's errors: each one a user can meet gets its own line and
// a non-zero status, before anything else happens.
#include <cerrno>

#include "machine/core/machine.h"
#include "tests/support/fake_port_support.h"
#include "tests/support/test_support.h"

namespace {

// Runs a table of failing setups through start_machine against a fake port, one row at a time, and
// compares everything written to stderr and the returned status with the row. A second test starts
// the built program on a real device node, so the refusal there comes from the kernel and not from
// the fake.
struct ErrorCase {
    const char *link;
    // An errno value for the fake port's open, as claim_error is for its claim; 0 lets that step
    // succeed. Rows with 0 in both fail on something else, the missing IRQ or the unknown option.
    int open_error;
    int claim_error;
    // Separates two rows that both fail with ENOENT on plain "parport": false expects the advice
    // to load ppdev, true expects "no such device".
    bool driver_loaded;
    // The expected line depends on this list: empty gives "no parallel port found", otherwise the
    // message names the ports present.
    std::vector<std::string> ports;
    // Decides the advice after EACCES: "lp" is a group the user can join, while "root" leads to
    // the udev rule.
    const char *group;
    // -1 means the port has no interrupt, an error only because that row's link asks for ",irq".
    int irq;
    const char *line;
    // Kept last with a default so that a row can leave it out.
    int status = 1; // 2: the settings are wrong
};

TEST(ParportErrorTest, EachFailureGetsItsLineAndStatus) {
    const ErrorCase cases[] = {
        {"parport",
         ENOENT,
         0,
         false,
         {},
         "lp",
         7,
         "pixor: no parallel port: the ppdev driver is not loaded (as root: modprobe ppdev "
         "parport_pc)\n"},
        {"parport",
         ENOENT,
         0,
         true,
         {},
         "lp",
         7,
         "pixor: no such device /dev/parport0: no parallel port found (as root: modprobe "
         "parport_pc)\n"},
        {"parport:/dev/parport2",
         ENOENT,
         0,
         true,
         {"/dev/parport0", "/dev/parport1"},
         "lp",
         7,
         "pixor: no such device /dev/parport2 (parallel ports here: /dev/parport0, "
         "/dev/parport1)\n"},
        {"parport:/dev/parport1",
         ENXIO,
         0,
         true,
         {"/dev/parport0", "/dev/parport1"},
         "lp",
         7,
         "pixor: no such device /dev/parport1 (parallel ports here: /dev/parport0, "
         "/dev/parport1)\n"},
        {"parport",
         EACCES,
         0,
         true,
         {"/dev/parport0"},
         "lp",
         7,
         "pixor: permission denied on /dev/parport0: join the group lp (sudo usermod -a -G lp "
         "$USER, then log in again)\n"},
        {"parport",
         EACCES,
         0,
         true,
         {"/dev/parport0"},
         "root",
         7,
         "pixor: permission denied on /dev/parport0: only root may use it; a udev rule can give "
         "it to group lp (see the README)\n"},
        {"parport",
         0,
         EBUSY,
         true,
         {"/dev/parport0"},
         "lp",
         7,
         "pixor: /dev/parport0 is busy: another program or driver has claimed it (the printer "
         "driver? as root: rmmod lp)\n"},
        // What the driver says when it cannot register this program alone.
        {"parport",
         0,
         ENXIO,
         true,
         {"/dev/parport0"},
         "lp",
         7,
         "pixor: /dev/parport0 is busy: another program or driver has claimed it (the printer "
         "driver? as root: rmmod lp)\n"},
        {"parport:/dev/ttyS0",
         0,
         ENOTTY,
         true,
         {"/dev/parport0"},
         "lp",
         7,
         "pixor: /dev/ttyS0 is not a parallel port (ppdev) device\n"},
        {"parport:,irq",
         0,
         0,
         true,
         {"/dev/parport0"},
         "lp",
         -1,
         "pixor: /dev/parport0 has no IRQ: set 'options parport_pc io=0x378 irq=7' in "
         "/etc/modprobe.d/ and reload parport_pc, or leave out ',irq'\n"},
        {"parport:/dev/parport0,fast",
         0,
         0,
         true,
         {"/dev/parport0"},
         "lp",
         7,
         "pixor: unknown parport option 'fast' (DEVICE and irq only)\n",
         2},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.line);
        FakePortSetup setup;
        setup.open_error = c.open_error;
        setup.claim_error = c.claim_error;
        setup.driver_loaded = c.driver_loaded;
        setup.ports = c.ports;
        setup.group = c.group;
        setup.irq = c.irq;
        // Must exist before start_machine runs, and lives to the end of the pass so that its pins
        // can still be read after the failure.
        FakePort port(setup);
        testing::internal::CaptureStderr();
        int status = start_machine({"--link", c.link});
        // Whole text, newline included: an additional warning fails the row too.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(status, c.status);
        // Nothing booted, and the port is not kept.
        EXPECT_EQ(machine_peer(), nullptr);
        // With EBUSY the open succeeds and the claim fails, so the device has to be closed again
        // on the way out.
        EXPECT_FALSE(port.pins->opened.load());
        EXPECT_FALSE(port.pins->claimed.load());
    }
}

// The kernel's device itself, on a node that is no parallel port; and the
// program ends before it prints anything.
TEST(ParportErrorTest, TheKernelsDeviceRefusesANodeThatIsNoPort) {
    std::string output;
    // Stderr is joined to stdout, so the comparison below also catches ordinary output printed
    // before the error.
    int status = run_command(std::string(PIXOR_BINARY) + " --link parport:/dev/null 2>&1", &output);
    EXPECT_EQ(output, "pixor: /dev/null is not a parallel port (ppdev) device\n");
    EXPECT_EQ(status, 1);
}

} // namespace
