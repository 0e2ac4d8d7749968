// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs against peers that do what no Game Boy or emulator would:
// never read, flood, ignore SIGTERM, stamp a time that stands still, runs
// back or jumps. Each may slow PIXOR down; none keeps it from ending, and it
// ends within a second of saying goodbye. Bounds are generous: these run on
// loaded machines and under sanitizers.
#include <atomic>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/emulator_side.h"
#include "tests/support/program_run.h"

namespace {

const std::string OK = click(280, 47);
const std::string QUIT = click(280, 64);
constexpr int LIMIT_MS = 10'000;

class HostilePeerTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        copy_background();
        write_blank_album();
    }
};

struct TimedRun {
    int status = -1;
    int run_ms = -1;     // from the start to the exit
    int goodbye_ms = -1; // from "Thanks for using PIXOR" to the exit
    std::string errors;
};

// Runs pixor headless with the steps and options, and times it.
TimedRun run_timed(const std::string &steps, const std::string &options) {
    write_file("script.txt", bytes_of(steps));
    const std::string driver =
        "start=$(date +%s%N)\n" + std::string(PIXOR_BINARY) + " --headless --script script.txt " +
        options +
        " >console.txt 2>errors.txt </dev/null &\n"
        "pixor=$!\n"
        "while ! grep -q Thanks console.txt 2>/dev/null && kill -0 $pixor 2>/dev/null; do\n"
        "    sleep 0.01\n"
        "done\n"
        "said=$(date +%s%N); wait $pixor; status=$?; end=$(date +%s%N)\n"
        "echo $status $(( (end - start) / 1000000 )) $(( (end - said) / 1000000 ))\n";
    write_file("drive.sh", bytes_of(driver));
    std::string output;
    run_command("timeout 120 bash drive.sh", &output);
    TimedRun run;
    std::istringstream(output) >> run.status >> run.run_ms >> run.goodbye_ms;
    run.errors = text_of(read_file("errors.txt"));
    EXPECT_EQ(text_of(read_file("console.txt")), "Thanks for using PIXOR V1.3\n") << run.errors;
    return run;
}

// An emulator that floods sync1 and never reads what comes back: at the end
// PIXOR cuts it off instead of waiting for it to take the goodbye.
void flood_without_reading(EmulatorSide *emulator, const std::atomic<bool> *done) {
    if (!emulator->accept_one(LIMIT_MS) || !emulator->handshake(LIMIT_MS)) return;
    std::string packets;
    for (uint32_t i = 0; i < 8192; ++i) {
        uint32_t time = i * 2048; // a Game Boy's byte apart
        packets += {char(LINK_SYNC1), char(i), char(0x81), 0};
        for (int shift = 0; shift < 32; shift += 8) packets += char(time >> shift);
    }
    size_t at = 0;
    while (!done->load()) {
        ssize_t sent = send(emulator->fd(), packets.data() + at, packets.size() - at,
                            MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            at = (at + size_t(sent)) % packets.size();
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR) return;
        pollfd ready{emulator->fd(), POLLOUT, 0};
        poll(&ready, 1, 10);
    }
}

// A peer that never reads, or never exits: PIXOR still ends within a second
// (here, 2.5 s) of its goodbye, and says nothing more of it.
TEST_F(HostilePeerTest, APeerThatDoesNotLetGoIsLetGoWithinASecond) {
    write_file("stubborn.py", bytes_of("import signal, sys, time\n"
                                       "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                                       "sys.stdout.write('q')\n"
                                       "sys.stdout.flush()\n"
                                       "time.sleep(60)\n"));
    const std::string steps = OK + "wait 1000\nkey tap space\n" + QUIT;
    {
        SCOPED_TRACE("an emulator that floods and never reads");
        EmulatorSide emulator;
        ASSERT_TRUE(emulator.listen_any());
        std::atomic<bool> done{false};
        std::thread side(flood_without_reading, &emulator, &done);
        TimedRun run = run_timed(steps, "--link bgb:127.0.0.1:" + std::to_string(emulator.port()));
        done = true;
        side.join();
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_LT(run.goodbye_ms, 2500) << run.errors;
    }
    {
        SCOPED_TRACE("a finished exec peer that ignores SIGTERM");
        TimedRun run = run_timed(steps, "--link 'exec:" + system_python() + " stubborn.py'");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_LT(run.goodbye_ms, 2500) << run.errors;
    }
}

// An emulator whose stamps stand still, run back, creep or jump far ahead: a
// script of 2 s of machine time takes a few seconds, not as long as the
// emulator keeps sending, and a jump is no pause to wait for.
TEST_F(HostilePeerTest, StampsThatDoNotAdvanceNeverStopTheMachine) {
    struct Case {
        const char *name;
        int gap_ms;      // between one answer and the next sync1
        int64_t step;    // how the stamp moves from one sync1 to the next
        int least_bytes; // answered during the run
    } cases[] = {
        {"stamps that stand still", 900, 0, 1},
        {"stamps that run back", 900, -2048, 1},
        {"stamps that creep", 900, 1, 1},
        {"stamps that jump far ahead", 0, 10 * (1 << 21), 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorSide emulator;
        ASSERT_TRUE(emulator.listen_any());
        std::atomic<int> answered{0};
        std::thread side([&] {
            if (!emulator.accept_one(LIMIT_MS) || !emulator.handshake(LIMIT_MS)) return;
            uint32_t time = 1u << 30;
            auto start = std::chrono::steady_clock::now();
            // Until PIXOR leaves, or 40 s: as long as a run would take on
            // a machine that waits for these stamps.
            while (std::chrono::steady_clock::now() - start < std::chrono::seconds(40)) {
                if (emulator.transfer(uint8_t(answered.load()), time, LIMIT_MS) < 0) return;
                ++answered;
                time = uint32_t(int64_t(time) + c.step) & 0x7FFFFFFF;
                usleep(useconds_t(c.gap_ms) * 1000);
            }
        });
        TimedRun run = run_timed(OK + "wait 2000\nkey tap space\n" + QUIT,
                                 "--link bgb:127.0.0.1:" + std::to_string(emulator.port()));
        side.join();
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_LT(run.run_ms, 12'000) << run.errors;
        EXPECT_GE(answered.load(), c.least_bytes);
    }
}

// Connections to a listening PIXOR that never say a word, ahead of an
// emulator that does: each gives way to the next one waiting, so that the
// emulator is heard within seconds, not ten seconds a silent connection.
TEST_F(HostilePeerTest, SilentConnectionsGiveWayToAnEmulator) {
    write_file("script.txt", bytes_of(OK + "wait 60000\n"));
    std::thread pixor([] {
        run_command(
            std::string(PIXOR_BINARY) + " --headless --script script.txt " +
            "--link bgb:listen:0 >console.txt 2>errors.txt </dev/null & echo $! >pixor.pid; "
            "wait");
    });
    // However the test ends, PIXOR ends by SIGTERM.
    struct Ending {
        std::thread *thread;
        ~Ending() {
            for (int waited = 0; !file_exists("pixor.pid") && waited < LIMIT_MS; waited += 10)
                usleep(10'000);
            run_command("kill -TERM $(cat pixor.pid) 2>/dev/null");
            thread->join();
        }
    } ending{&pixor};
    const std::string mark = "waiting on 127.0.0.1:";
    uint16_t port = 0;
    for (int waited = 0; port == 0 && waited < LIMIT_MS; waited += 10) {
        std::string errors = text_of(read_file("errors.txt"));
        size_t at = errors.find(mark);
        if (at != std::string::npos && errors.find('\n', at) != std::string::npos)
            port = uint16_t(std::stoi(errors.substr(at + mark.size())));
        usleep(10'000);
    }
    ASSERT_NE(port, 0);
    EmulatorSide silent[3];
    for (EmulatorSide &connection : silent) ASSERT_TRUE(connection.connect_to(port, LIMIT_MS));
    EmulatorSide emulator;
    ASSERT_TRUE(emulator.connect_to(port, LIMIT_MS));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(emulator.handshake(30'000));
    EXPECT_GE(emulator.transfer(0x88, 2048, LIMIT_MS), 0);
    double heard_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(heard_s, 8.0) << "three silent connections held the emulator back";
    emulator.send({LINK_WANT_DISCONNECT});
    emulator.hang_up();
}

} // namespace
