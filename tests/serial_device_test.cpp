// SPDX-License-Identifier: GPL-3.0-or-later
// A board's serial device as both programs open it: whatever terminal it
// is, it is left as it was however the program ends; the terminal the
// program runs in is refused; a device that went away is taken back only
// when it is the same board.
#include <asm/termbits.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "common/serial_device.h"
#include "common/serial_sysfs.h"
#include "tests/support/program_run.h"
#include "tests/support/pseudo_terminal.h"

namespace {

// A user's terminal: cooked, echoing, at 9600 baud, not exclusive; the
// test holds its terminal side to look at it.
struct UsersTerminal {
    std::string name;
    int master = -1, side = -1;
    termios2 before{};

    UsersTerminal() {
        master = open_pseudo_terminal(&name);
        side = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ioctl(side, TCGETS2, &before);
        before.c_lflag |= ICANON | ECHO | ISIG;
        before.c_cflag = (before.c_cflag & ~tcflag_t(CBAUD)) | BOTHER;
        before.c_ispeed = before.c_ospeed = 9600;
        ioctl(side, TCSETS2, &before);
        ioctl(side, TCGETS2, &before);
    }
    ~UsersTerminal() {
        close(side);
        close(master);
    }
    termios2 now() const {
        termios2 settings{};
        ioctl(side, TCGETS2, &settings);
        return settings;
    }
    bool exclusive() const {
        int exclusive = 0;
        ioctl(side, TIOCGEXCL, &exclusive);
        return exclusive != 0;
    }
    // Waits until a program has taken it (raw), at most ten seconds.
    bool taken() const {
        for (int i = 0; i < 1000; ++i) {
            if ((now().c_lflag & ICANON) == 0) return true;
            usleep(10'000);
        }
        return false;
    }
    void expect_as_before() const {
        termios2 settings = now();
        EXPECT_EQ(settings.c_iflag, before.c_iflag);
        EXPECT_EQ(settings.c_oflag, before.c_oflag);
        EXPECT_EQ(settings.c_lflag, before.c_lflag);
        EXPECT_EQ(settings.c_cflag, before.c_cflag);
        EXPECT_EQ(settings.c_ispeed, 9600u);
        EXPECT_EQ(std::memcmp(settings.c_cc, before.c_cc, sizeof settings.c_cc), 0);
        EXPECT_FALSE(exclusive());
    }
};

// A program started with its streams in files (its errors in
// "errors.txt"), in a session of its own; `in_child` runs before it starts.
pid_t start(
    const std::string &binary, const std::vector<std::string> &words,
    const std::function<void()> &in_child = [] {}) {
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        int none = open("/dev/null", O_RDWR);
        int errors = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(none, 0);
        dup2(none, 1);
        dup2(errors, 2);
        in_child();
        std::vector<std::string> copy = words;
        std::vector<char *> argv = {const_cast<char *>(binary.c_str())};
        for (std::string &word : copy) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Its status; one still running after 20 s is killed (and fails the test).
int wait_for(pid_t pid) {
    int status = -1;
    for (int i = 0; i < 2000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        usleep(10'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "still running after 20 s";
    return status;
}

class SerialDeviceTest : public ProgramTest {};

TEST_F(SerialDeviceTest, ClosingPutsTheTerminalBack) {
    UsersTerminal terminal;
    std::string error;
    int fd = serial_open(terminal.name, SERIAL_DEFAULT_BAUD, &error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_EQ(terminal.now().c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(terminal.now().c_ispeed, SERIAL_DEFAULT_BAUD);
    EXPECT_TRUE(terminal.exclusive());
    serial_close(fd);
    terminal.expect_as_before();
}

// Every way a program ends: its own end at a signal, a fatal signal, and
// in PIXOR a second Ctrl+C that ends it at once.
TEST_F(SerialDeviceTest, EveryWayOutPutsTheTerminalBack) {
    copy_background();
    write_blank_album();
    write_file("wait.txt", bytes_of("wait 30000\nquit\n"));
    struct Case {
        const char *binary;
        bool pixor;
        std::vector<int> signals;
    } cases[] = {
        {PIXOR_ALBUM_BINARY, false, {SIGTERM}}, {PIXOR_ALBUM_BINARY, false, {SIGINT}},
        {PIXOR_ALBUM_BINARY, false, {SIGQUIT}}, {PIXOR_BINARY, true, {SIGTERM}},
        {PIXOR_BINARY, true, {SIGQUIT}},        {PIXOR_BINARY, true, {SIGINT, SIGINT}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.binary) + " " + std::to_string(c.signals[0]) + " x" +
                     std::to_string(c.signals.size()));
        UsersTerminal terminal;
        std::vector<std::string> words = {"capture", terminal.name, "--out", directory};
        if (c.pixor)
            words = {"--headless", "--script", "wait.txt", "--link", "capture:" + terminal.name};
        pid_t pid = start(c.binary, words);
        ASSERT_TRUE(terminal.taken()) << text_of(read_file("errors.txt"));
        EXPECT_TRUE(terminal.exclusive());
        for (int number : c.signals) kill(pid, number);
        int status = wait_for(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signals[0])
            << status << text_of(read_file("errors.txt"));
        terminal.expect_as_before();
    }
}

// In a session whose controlling terminal is a pseudo terminal: that
// terminal, by its name or as /dev/tty, is refused with one line, untouched.
TEST_F(SerialDeviceTest, TheProgramsOwnTerminalIsRefused) {
    UsersTerminal terminal;
    struct Case {
        const char *binary;
        std::vector<std::string> words;
        int status;
        std::string says;
    } cases[] = {
        {PIXOR_ALBUM_BINARY, {"capture", "/dev/tty"}, 1, "pixor-album: capture: /dev/tty is"},
        {PIXOR_ALBUM_BINARY,
         {"capture", terminal.name},
         1,
         "pixor-album: capture: " + terminal.name + " is"},
        {PIXOR_ALBUM_BINARY,
         {"print", "0", "--board", "/dev/tty"},
         1,
         "pixor-album: print: /dev/tty is"},
        {PIXOR_BINARY, {"--headless", "--link", "capture:/dev/tty"}, 1, "pixor: /dev/tty is"},
        {PIXOR_BINARY,
         {"--headless", "--link", "printer-board:" + terminal.name},
         1,
         "pixor: " + terminal.name + " is"},
    };
    store_slot_0(5760);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words.back());
        std::string name = terminal.name;
        pid_t pid = start(c.binary, c.words, [&name] {
            // A session leader opening a terminal makes it its controlling one.
            int controlling = open(name.c_str(), O_RDWR);
            if (controlling < 0) _exit(126);
        });
        int status = wait_for(pid);
        std::string errors = text_of(read_file("errors.txt"));
        ASSERT_TRUE(WIFEXITED(status)) << errors;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << errors;
        EXPECT_EQ(errors, c.says + " the terminal this program was started in, not a board's "
                                   "serial device (ls /dev/serial/by-id/ lists the boards)\n");
        terminal.expect_as_before();
    }
}

// A board known from an earlier opening: the same terminal opens again (as
// a reset by reopening does); another one under the name, a link moved to
// it, is refused with one line and left as it was.
TEST_F(SerialDeviceTest, OnlyTheSameBoardIsOpenedAgain) {
    UsersTerminal board, other;
    ASSERT_EQ(symlink(board.name.c_str(), "board"), 0);
    SerialIdentity known;
    std::string error;
    int fd = serial_open("board", SERIAL_DEFAULT_BAUD, &error, &known);
    ASSERT_GE(fd, 0) << error;
    EXPECT_TRUE(known.known && known.pseudo_terminal);
    serial_close(fd);
    fd = serial_open("board", SERIAL_DEFAULT_BAUD, &error, &known);
    EXPECT_GE(fd, 0) << error;
    serial_close(fd);

    unlink("board");
    ASSERT_EQ(symlink(other.name.c_str(), "board"), 0);
    EXPECT_EQ(serial_open("board", SERIAL_DEFAULT_BAUD, &error, &known), -1);
    EXPECT_EQ(error, "board is another terminal now, not the board's: a pseudo terminal's number "
                     "goes to whoever opens the next one, so it is not taken back by its name");
    other.expect_as_before();
}

// What sysfs holds for a USB board: the identity is its USB device's, found
// above the interface and the tty, never a hub's further up.
TEST_F(SerialDeviceTest, AUsbBoardIsKnownByItsVendorProductAndSerialNumber) {
    const std::string hub = directory + "/devices/pci0000:00/usb1";
    const std::string board = hub + "/1-2";
    const std::string tty = board + "/1-2:1.0/tty/ttyACM0";
    ASSERT_EQ(run_command("mkdir -p " + tty), 0);
    write_file(hub + "/idVendor", bytes_of("1d6b\n"));
    write_file(hub + "/idProduct", bytes_of("0002\n"));
    write_file(board + "/idVendor", bytes_of("2341\n"));
    write_file(board + "/idProduct", bytes_of("0043\n"));
    write_file(board + "/product", bytes_of("Arduino Uno\n"));
    std::string product;
    EXPECT_EQ(usb_identity(tty, &product), "2341:0043");
    EXPECT_EQ(product, "Arduino Uno");
    write_file(board + "/serial", bytes_of("85736323838351F0E1A1\n"));
    EXPECT_EQ(usb_identity(tty, &product), "2341:0043 serial 85736323838351F0E1A1");
    EXPECT_EQ(usb_identity(directory + "/devices/platform/serial8250", &product), "");

    SerialIdentity uno;
    uno.known = true;
    uno.usb = "2341:0043 serial 85736323838351F0E1A1";
    uno.device = 166 << 8;
    SerialIdentity same = uno, another_uno = uno, terminal, port = uno;
    same.device = 166 << 8 | 1; // plugged in again as ttyACM1
    another_uno.usb = "2341:0043 serial 11111111111111111111";
    terminal.known = true;
    terminal.pseudo_terminal = true;
    terminal.device = uno.device;
    port.usb.clear();
    SerialIdentity reused = terminal;
    reused.created_ns = 1;
    struct Case {
        const char *what;
        const SerialIdentity &was, &now;
        bool same;
    } cases[] = {
        {"the same board", uno, same, true},
        {"another board of the same make", uno, another_uno, false},
        {"a terminal in the board's place", uno, terminal, false},
        {"the same terminal", terminal, terminal, true},
        {"a terminal under a reused number", terminal, reused, false},
        {"a port of the machine's own", port, port, true},
        {"a board in its place", port, uno, false},
    };
    for (const Case &c : cases) EXPECT_EQ(serial_same_board(c.was, c.now), c.same) << c.what;
    EXPECT_EQ(serial_identity_text(uno), "USB 2341:0043 serial 85736323838351F0E1A1");
}

} // namespace
