// SPDX-License-Identifier: GPL-3.0-or-later
// PIXOR used carelessly or with ill will: files that are not what their
// names promise, peers that do not keep to the protocol, option values
// that would wrap, and signals. Each run ends with one line saying what was
// wrong, and nothing the user had is lost or replaced.
#include <cstring>

#include "tests/support/program_run.h"

namespace {

const std::string THANKS = "Thanks for using PIXOR V1.3\n";
const std::string OK = click(280, 47);
const std::string QUIT = click(280, 64);
const std::string SAVE = click(280, 81);
const std::string EXPORT = click(280, 98);

// What a run left behind: the shell's answer to a check, and no
// temporary file of a replacement.
std::string check(const std::string &command) {
    std::string output;
    int status = run_command("(" + command + ") 2>&1", &output);
    return status == 0 ? "" : "failed: " + command + ": " + output;
}

class MisuseTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        copy_background();
    }
};

struct FileCase {
    const char *name;
    std::string setup;   // shell commands run first in the test's directory
    std::string steps;   // the script
    std::string options; // more options; run under `timeout`
    int status;
    std::string error; // found in the error stream
    std::string after; // a shell check that holds afterwards
};

TEST_F(MisuseTest, BadFilesAreRefusedAndNothingIsLostOrReplaced) {
    FileCase cases[] = {
        {"a directory as the script", "mkdir steps", "", "--script steps", 1,
         "cannot read script 'steps': it is a directory", ""},
        {"a directory as the picture", "mkdir tiles", QUIT, "--link gameboy:picture=tiles", 1,
         "cannot read picture file 'tiles': it is a directory", ""},
        {"an endless picture", "", QUIT, "--link gameboy:picture=/dev/zero", 1,
         "'/dev/zero': it holds more than 32000 bytes", ""},
        {"an endless script", "", "", "--script /dev/zero", 1,
         "cannot read script '/dev/zero': it holds more than", ""},
        {"a script line without end", "", "move 1 1 " + std::string(5000, ' ') + "\n", "", 2,
         "script.txt:1: longer than 4096 characters", ""},
        {"a read-only album loads and is kept", "cp ALBUM.DAT album.before && chmod 444 ALBUM.DAT",
         EXPORT + SAVE + QUIT, "", 1, "cannot write ALBUM.DAT: the file is read-only",
         "cmp ALBUM.DAT album.before && test -f GBPIC000.BMP"},
        {"a read-only picture shows its picture and is kept",
         "cp GBPIC000.DAT picture.before && chmod 444 GBPIC000.DAT", EXPORT + SAVE + QUIT, "", 1,
         "cannot write GBPIC000.DAT: the file is read-only",
         "cmp GBPIC000.DAT picture.before && test -f GBPIC000.BMP"},
        {"a replaced file keeps its mode", "chmod 640 GBPIC000.DAT", SAVE + QUIT, "", 0, "",
         "test $(stat -c %a GBPIC000.DAT) = 640"},
        {"a picture file that is a link to a file elsewhere",
         "head -c 5760 /dev/urandom > ../private.$$ && ln -sf $PWD/../private.$$ GBPIC000.DAT",
         EXPORT + QUIT, "", 0, "", "test ! -e GBPIC000.BMP"},
        {"a FIFO as the port log is written into",
         "mkfifo log.fifo && (cat log.fifo > got &) && sleep 0.2", QUIT, "--port-log log.fifo", 0,
         "", "test -p log.fifo && sleep 0.2 && grep -q '^0 ' got"},
        // A node of its own where it may make one: a build that replaced
        // it would not replace the system's.
        {"a full device as the port log", "mknod full c 1 7 || ln -s /dev/full full", QUIT,
         "--port-log full", 1, "cannot write full: No space left on device", "test -c full"},
        {"a directory as the export", "mkdir GBPIC000.BMP", EXPORT + QUIT, "", 1,
         "cannot write GBPIC000.BMP: Is a directory", "test -d GBPIC000.BMP"},
        {"an export beyond the file size limit", "ulimit -f 8", EXPORT + QUIT, "", 1,
         "cannot write GBPIC000.BMP: File too large", "test ! -e GBPIC000.BMP"},
        {"a screenshot that cannot be written fails the run",
         "touch shot.png && chmod 444 shot.png", "screenshot shot.png\n" + QUIT, "", 1,
         "cannot write shot.png: the file is read-only", "test ! -s shot.png"},
        {"a directory as the background", "rm PIXOR.pcx && mkdir PIXOR.pcx", "", "", 1, "", ""},
        {"a FIFO as the background", "rm PIXOR.pcx && mkfifo PIXOR.pcx", "", "", 1, "", ""},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        run_command("rm -rf ./* .[!.]* ../private.* && cp '" + PIXOR_SOURCE +
                    "/data/PIXOR.pcx' PIXOR.pcx");
        // Slot 0 holds a screen: its BMP is more than 8 blocks of 512 bytes.
        store_slot_0(5760);
        write_file("script.txt", bytes_of(c.steps));
        std::string options = c.options.find("--script") == std::string::npos
                                  ? "--script script.txt " + c.options
                                  : c.options;
        int status = run_command(c.setup + (c.setup.empty() ? "" : " && ") + "timeout 20 " +
                                 std::string(PIXOR_BINARY) + " --headless " + options +
                                 " >console.txt 2>errors.txt </dev/null");
        std::string errors = text_of(read_file("errors.txt"));
        std::string console = text_of(read_file("console.txt"));
        EXPECT_EQ(status, c.status) << errors << console;
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        if (c.status == 2) {
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
        if (c.name == std::string("a directory as the background") ||
            c.name == std::string("a FIFO as the background")) {
            EXPECT_EQ(console, "Error cannot load pcx file !\n\nFile Missing (PIXOR.pcx)\n\n");
        }
        EXPECT_EQ(console.find("Picture Album not found"), std::string::npos);
        if (!c.after.empty()) {
            EXPECT_EQ(check(c.after), "");
        }
        EXPECT_EQ(check("! ls -a | grep -q '^\\..*\\.[A-Za-z0-9]\\{6\\}$'"), "")
            << "a temporary file was left";
    }
}

// The buffers start cleared: the dump of a short reception shows 0 where
// no picture byte came, never what the process held there before (here,
// the script's long comment).
TEST_F(MisuseTest, BuffersHoldNothingOfThePast) {
    write_blank_album();
    std::string steps;
    for (int i = 0; i < 16; ++i) steps += "# " + std::string(4000, 'Z') + "\n";
    steps += OK + "wait prints\nkey tap space\nwait 20\nclick 20 61\n" + EXPORT + QUIT;
    ProgramRun run = run_program(steps, "--link 'exec:" + system_python() + " " + PIXOR_HELPERS +
                                            "/exec_gameboy.py report stop=300'");
    EXPECT_EQ(run.status, 0) << run.errors;
    // Each dump line: the byte received, its bits, the position, outdata.
    std::istringstream dump(text_of(read_file("Data.out")));
    int line_number = 0;
    for (std::string line; std::getline(dump, line);)
        if (line.size() > 12 && line[3] == ' ' && line[12] == ' ') {
            // Bytes 284 and on lie past the picture of 284 bytes.
            if (line_number++ >= 284) {
                EXPECT_EQ(line.substr(17, 3), "000") << line;
            }
        }
    EXPECT_EQ(line_number, 300);
}

struct PeerCase {
    const char *name;
    std::string peer;  // the exec command
    std::string alive; // a shell check that the peer still runs
    std::string steps;
    std::string options;
    std::string error;
};

TEST_F(MisuseTest, BadPeersCannotHangTheRun) {
    write_blank_album();
    write_file("stubborn.py", bytes_of("import os, signal, sys, time\n"
                                       "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                                       "open('peer.pid', 'w').write(str(os.getpid()))\n"
                                       "sys.stdout.write('q')\n"
                                       "sys.stdout.flush()\n"
                                       "time.sleep(60)\n"));
    // Peers with names of this test's own: other runs on the machine may
    // have theirs.
    const std::string tag = std::to_string(getpid());
    const std::string silent = "sleep 58." + tag;
    const std::string chatter = "bash -c 'exec -a yes-" + tag + " yes x'";
    const std::string deaf = "bash -c 'exec -a yes-" + tag + " yes 1'";
    const std::string yes_alive = "pgrep -f '^yes-" + tag + " '";
    PeerCase cases[] = {
        {"a silent peer", silent, "pgrep -f '^" + silent + "$'",
         OK + "wait prints\nkey tap space\n" + QUIT, "--peer-timeout 200",
         "link peer '" + silent + "' said nothing for 200 ms: taken as finished"},
        {"a peer of ignored characters", chatter, yes_alive, OK + "wait 50\nkey tap space\n" + QUIT,
         "", ""},
        {"a peer that never reads its answers", deaf, yes_alive,
         OK + "wait 10000\nkey tap space\n" + QUIT, "",
         "link peer '" + deaf + "' does not read its answers: answers dropped"},
        {"a finished peer that ignores SIGTERM", system_python() + " stubborn.py",
         "kill -0 $(cat peer.pid)", OK + "wait prints\nkey tap space\n" + QUIT, "", ""},
    };
    for (const PeerCase &c : cases) {
        SCOPED_TRACE(c.name);
        write_file("script.txt", bytes_of(c.steps));
        int status = run_command("timeout 20 " + std::string(PIXOR_BINARY) +
                                 " --headless --script script.txt --link \"exec:" + c.peer + "\" " +
                                 c.options + " >console.txt 2>errors.txt </dev/null");
        std::string errors = text_of(read_file("errors.txt"));
        EXPECT_EQ(status, 0) << errors;
        EXPECT_EQ(text_of(read_file("console.txt")), THANKS);
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        EXPECT_EQ(check("! " + c.alive), "") << "the peer still runs";
    }
}

// Runs pixor with `options` in the background, sends it SIG`signal` a
// second later and returns "status N", its exit status as the shell gives
// it (128 + the signal when the signal ended it).
std::string signal_a_run(const std::string &options, const std::string &signal,
                         const std::string &binary = PIXOR_BINARY) {
    const std::string script = "set -m\n" + binary + options +
                               " >console.txt 2>errors.txt </dev/null &\n"
                               "pixor=$!\n"
                               "sleep 1\n"
                               "kill -" +
                               signal +
                               " $pixor\n"
                               "wait $pixor\n"
                               "echo status $?\n";
    write_file("drive.sh", bytes_of(script));
    std::string output;
    run_command("timeout 20 bash drive.sh 2>&1", &output);
    return output;
}

// SIGINT and SIGTERM end a headless run as QUIT does: the port log is put in
// place, no temporary file stays, the peer is stopped, and the process
// dies of the signal.
TEST_F(MisuseTest, EndingSignalsEndAHeadlessRunAsQuit) {
    write_blank_album();
    // A peer of this test's own: other runs on the machine may have theirs.
    const std::string peer = "sleep 61." + std::to_string(getpid());
    for (const char *signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        run_command("rm -f port.log");
        write_file("script.txt", bytes_of(OK + "wait prints\n"));
        std::string output = signal_a_run(" --headless --script script.txt --link 'exec:" + peer +
                                              "' --port-log port.log",
                                          signal);
        std::string status = signal == std::string("INT") ? "status 130" : "status 143";
        EXPECT_NE(output.find(status), std::string::npos)
            << output << text_of(read_file("errors.txt"));
        EXPECT_EQ(text_of(read_file("console.txt")), THANKS);
        EXPECT_EQ(check("grep -q '^0 ' port.log"), "");
        EXPECT_EQ(check("! ls -a | grep -q '^\\.port'"), "") << "a temporary file was left";
        EXPECT_EQ(check("! pgrep -f '^" + peer + "$'"), "") << "the peer still runs";
    }
}

// A missing background ends the program through DOS's exit after a key
// wait: a signal that ends that wait still ends the process by the signal,
// with the port log in place, as any other end of the run does.
TEST_F(MisuseTest, AnEndingSignalAtTheMissingBackgroundsKeyWaitEndsByTheSignal) {
    // A copy of pixor outside the build tree finds no data directory either.
    run_command("rm -f PIXOR.pcx port.log");
    ASSERT_EQ(run_command(std::string("mkdir -p bin && cp '") + PIXOR_BINARY + "' bin/"), 0);
    write_file("script.txt", bytes_of("wait 60000\n"));
    std::string output =
        signal_a_run(" --headless --realtime --link none --script script.txt --port-log port.log",
                     "TERM", "bin/pixor");
    EXPECT_NE(output.find("status 143"), std::string::npos)
        << output << text_of(read_file("errors.txt"));
    EXPECT_NE(text_of(read_file("console.txt")).find("File Missing (PIXOR.pcx)"),
              std::string::npos);
    EXPECT_EQ(check("test -f port.log"), "") << "the port log is not in place";
    EXPECT_EQ(check("! ls -a | grep -q '^\\.port'"), "") << "a temporary file was left";
}

// A bad number or name: one line, status 2, before anything runs.
TEST_F(MisuseTest, BadOptionValuesGetOneLine) {
    struct Case {
        std::string options;
        std::string script; // written to script.txt when not empty
        std::string error;
    } cases[] = {
        {"--link gameboy:prints=2147483648", "", "'prints=2147483648'"},
        {"--link gameboy:prints=4294967297", "", "'prints=4294967297'"},
        {"--link gameboy:gap=18446744073709551", "", "'gap=18446744073709551'"},
        {"--link gameboy:prints=0x10", "", "'prints=0x10'"},
        {"--link gameboy:prints=+1", "", "'prints=+1'"},
        {"--link gameboy:clock=", "", "'clock='"},
        {"--link gameboy:drop=-2", "", "'drop=-2'"},
        {"--peer-timeout 10s", "", "--peer-timeout needs milliseconds"},
        {"--peer-timeout -1", "", "--peer-timeout needs milliseconds"},
        {"--script ''", "", "--script needs a file"},
        {"--script script.txt", "move +5 7\n", "script.txt:1: 'move +5 7': needs a pixel X Y"},
        {"--script script.txt", "wait 99999999999999999999\n", "script.txt:1: 'wait 99999"},
        {"--script script.txt", std::string("mo\0ve\x1b[2J 1 2\n", 14),
         "script.txt:1: 'mo\\x00ve\\x1B[2J 1 2': unknown step"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        if (!c.script.empty()) write_file("script.txt", bytes_of(c.script));
        RunResult result = run_pixor_binary("--headless " + c.options);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        EXPECT_NE(result.output.find(c.error), std::string::npos) << result.output;
    }
    // Leading zeros are decimal, not octal.
    write_file("script.txt", bytes_of(QUIT));
    RunResult result =
        run_pixor_binary("--headless --script script.txt --link gameboy:clock=08192,prints=010");
    EXPECT_EQ(result.status, 0) << result.output;
}

} // namespace
