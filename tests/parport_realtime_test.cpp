// SPDX-License-Identifier: GPL-3.0-or-later
// The real cable against a fake port device: the registers reach the
// device, a Game Boy clocking the pins at its own rate gets every bit
// answered, printing puts on the wire what the port log records, and the
// port is put back idle on every way out.
#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/run.h"
#include "app/state.h"
#include "link/print.h"
#include "machine/core/machine.h"
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"
#include "machine/parallel_port.h"
#include "machine/pc/bios.h"
#include "machine/pc/cable.h"
#include "machine/peers/parport_link.h"
#include "machine/peers/printer.h"
#include "tests/support/fake_port_support.h"
#include "tests/support/test_support.h"

namespace {

class ParportTest : public ProgramTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
};

std::atomic<int> edges_taken{0};

std::atomic<int> status_in_handler{-1};

void counting_link_handler() {
    edges_taken.fetch_add(1);
    status_in_handler = inb(LPT1_STATUS_PORT);
    outb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
}

void expect_port_put_back(const FakePortPins &pins) {
    EXPECT_EQ(pins.data.load(), 0);
    EXPECT_EQ(pins.control.load(), 0x0C);
    EXPECT_FALSE(pins.claimed.load());
    EXPECT_FALSE(pins.opened.load());
    EXPECT_EQ(pins.releases.load(), 1);
}

// Rising edges on pin 10 at the Game Boy's rate, each a bit. A watch that
// polls gets each phase held until it has read the port (see PinGameBoy).
void clock_edges(FakePortPins *pins, int count, bool hold) {
    auto phase = [&](bool high, uint64_t until) {
        while (host_clock_ns() < until || (hold && !pins->seen())) {
        }
        pins->drive(high, false);
    };
    for (int i = 0; i < count; ++i) {
        uint64_t start = host_clock_ns();
        phase(false, start);
        phase(true, start + 61'000);
        phase(true, start + 122'000);
    }
}

TEST_F(ParportTest, RegistersReachTheDeviceAndEdgesRaiseIrq7WhileListening) {
    for (bool polling : {true, false}) {
        const char *link = polling ? "parport" : "parport:/dev/parport0,irq";
        SCOPED_TRACE(link);
        FakePort port;
        struct sigaction before {};
        sigaction(SIGINT, nullptr, &before);
        cpu_set_t cpus_before;
        ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof cpus_before, &cpus_before), 0);
        ASSERT_EQ(start_machine({"--link", link}), 0);
        EXPECT_TRUE(machine_realtime());
        EXPECT_TRUE(port.pins->claimed.load());

        outb(LPT1_DATA_PORT, 0x0D);
        EXPECT_EQ(port.pins->data.load(), 0x0D);
        EXPECT_EQ(inb(LPT1_DATA_PORT), 0x0D);
        port.pins->status.store(0x87); // raw: no inversion on the way
        EXPECT_EQ(inb(LPT1_STATUS_PORT), 0x87);
        port.pins->status.store(0x47);

        disable_interrupts();
        dos_set_vector(LINK_VECTOR, counting_link_handler);
        outb(PIC_MASK_PORT, inb(PIC_MASK_PORT) & 0x7F);
        enable_interrupts();
        edges_taken = 0;
        // Not listening: edges do nothing.
        clock_edges(port.pins, 20, false);
        EXPECT_EQ(edges_taken.load(), 0);
        // The enable bit stays with the machine; the device gets bits 0-3.
        outb(LPT1_CONTROL_PORT, 0x1C);
        EXPECT_EQ(port.pins->control.load(), 0x0C);
        EXPECT_EQ(inb(LPT1_CONTROL_PORT), 0xDC);
        EXPECT_TRUE(wire_listening());
        // The watch sees the enable bit within a moment.
        usleep(20'000);
        clock_edges(port.pins, 200, polling);
        usleep(20'000);
        // Woken by the kernel, edges that come too fast for the watch are
        // counted as merged; none is lost unaccounted.
        ParportLinkStats stats = parport_link_stats();
        EXPECT_EQ(stats.edges, 200u);
        EXPECT_EQ(edges_taken.load(), int(stats.edges - stats.merged));
        if (polling) {
            EXPECT_EQ(stats.merged, 0u);
        }
        if (polling) {
            // A handler held up past the Game Boy's next falling edge still
            // reads the data line as it was at its own edge.
            disable_interrupts();
            port.pins->drive(false, false);
            while (!port.pins->seen()) {
            }
            port.pins->drive(true, true);
            while (!port.pins->seen()) {
            }
            port.pins->drive(false, false);
            while (!port.pins->seen()) {
            }
            enable_interrupts();
            EXPECT_EQ(status_in_handler.load(), 0x67); // pin 10 high, pin 12 high
            EXPECT_EQ(inb(LPT1_STATUS_PORT), 0x07);
            port.pins->drive(true, false);
            usleep(1'000);
            EXPECT_EQ(status_in_handler.load(), 0x47);
            stats = parport_link_stats();
        }
        outb(LPT1_CONTROL_PORT, 0x0C);
        usleep(20'000);
        clock_edges(port.pins, 20, false);
        EXPECT_EQ(edges_taken.load(), int(stats.edges - stats.merged));

        outb(LPT1_CONTROL_PORT, 0x1C); // still listening at shutdown
        outb(LPT1_DATA_PORT, 1);
        machine_shutdown();
        expect_port_put_back(*port.pins);
        struct sigaction after {};
        sigaction(SIGINT, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
        // The processor the watch had is this thread's again.
        cpu_set_t cpus_after;
        ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof cpus_after, &cpus_after), 0);
        EXPECT_TRUE(CPU_EQUAL(&cpus_before, &cpus_after));
    }
}

struct Reception {
    bool exact = false;
    bool held_up = false;
    uint64_t phases = 0;
    uint64_t held_phases = 0;
    std::string report;
};

// One camera print from a Game Boy on the pins, at its 8192 Hz.
Reception receive_camera_print() {
    FakePortSetup setup;
    setup.access_ns = 1'500; // a ppdev ioctl
    FakePort port(setup);
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    options.start_delay_ns = 20'000'000;
    PinGameBoy gameboy(port.pins, options, true);
    Reception result;
    if (start_machine({"--link", "parport"}) != 0) return result;
    gameboy.start();
    // The user ends the reception once the Game Boy has done and its last
    // edge has reached the PC.
    std::thread user([&] {
        gameboy.join();
        while (!port.pins->seen()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        keyboard_event(SCAN_SPACE);
    });
    run_reception();
    user.join();
    testing::internal::CaptureStderr();
    machine_shutdown();
    std::string warnings = testing::internal::GetCapturedStderr();
    ParportLinkStats stats = parport_link_stats();
    std::vector<GameBoy::Answer> answers = gameboy.answers();
    bool answers_right = answers.size() == 22;
    for (const GameBoy::Answer &answer : answers)
        answers_right = answers_right && answer.first == (answer.command == 0x04 ? 0x00 : 0x81) &&
                        !answer.second;
    result.exact = std::vector<uint8_t>(outdata, outdata + picture_size) == options.picture &&
                   std::vector<uint8_t>(indata, indata + stream_length) == gameboy.sent() &&
                   answers_right && stats.edges == gameboy.sent().size() * 8;
    result.held_up = stats.unwatched != 0 || stats.merged != 0;
    std::ostringstream report;
    report << "picture " << picture_size << " bytes, stream " << stream_length << " of "
           << gameboy.sent().size() << ", answers " << answers.size()
           << (answers_right ? " right" : " wrong") << "; edges " << stats.edges << ", unwatched "
           << stats.unwatched << ", merged " << stats.merged << ", clock phases held "
           << gameboy.held_phases() << "; " << warnings;
    result.phases = gameboy.sent().size() * 16;
    result.held_phases = gameboy.held_phases();
    result.report = report.str();
    expect_port_put_back(*port.pins);
    return result;
}

// Polling, the watch the machine uses by default. The host may still hold
// a handler up past the next clock, which no PC did; the watch notices,
// and only then is a reception tried again.
TEST_F(ParportTest, CameraPrintArrivesExactWithEveryAnswerRight) {
    Reception reception;
    for (int attempt = 0; attempt < 3; ++attempt) {
        reception = receive_camera_print();
        if (reception.exact || !reception.held_up) break;
        std::fprintf(stderr, "held up, tried again: %s\n", reception.report.c_str());
    }
    EXPECT_TRUE(reception.exact) << reception.report;
    // Holding the clock is for the host's rare hold-ups only: a watch too
    // slow for the Game Boy would need it all the time.
    EXPECT_LT(reception.held_phases * 100, reception.phases) << reception.report;
}

std::vector<std::pair<int, uint64_t>> runs_of(const std::vector<uint8_t> &values) {
    std::vector<std::pair<int, uint64_t>> runs;
    for (uint8_t value : values) {
        if (!runs.empty() && runs.back().first == value)
            ++runs.back().second;
        else
            runs.push_back({value, 1});
    }
    return runs;
}

TEST_F(ParportTest, PrintingPutsOnTheWireWhatThePortLogRecords) {
    FakeDataLog wire(1 << 20);
    FakePortSetup setup;
    setup.data_log = &wire;
    FakePort port(setup);
    for (int i = 0; i < OUTDATA_SIZE; ++i) outdata[i] = uint8_t(i * 7 + 3);
    ASSERT_EQ(start_machine({"--link", "parport", "--port-log", "port.log"}), 0);
    bit_delay = 2;
    print_picture(0, 0, 160, 144, 1, 3, 32);
    machine_shutdown();
    expect_port_put_back(*port.pins);
    // The simulated printer was not on these pins.
    EXPECT_TRUE(printer_sheets().empty());

    ASSERT_FALSE(wire.overflowed());
    std::vector<uint8_t> writes = wire.values();
    // The port starts idle at the claim and is put back idle at the end.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front(), 0);
    EXPECT_EQ(writes.back(), 0);
    std::vector<uint8_t> program_writes(writes.begin() + 1, writes.end() - 1);
    std::ostringstream expected;
    for (auto [value, count] : runs_of(program_writes)) expected << value << " " << count << "\n";
    std::vector<uint8_t> log = read_file("port.log");
    EXPECT_EQ(std::string(log.begin(), log.end()), expected.str());

    // And those writes are a print a printer takes whole.
    printer_reset("");
    for (uint8_t value : program_writes) printer_data_register(value);
    std::vector<PrinterSheet> sheets = printer_sheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].tiles, std::vector<uint8_t>(outdata, outdata + 5760));
    EXPECT_EQ(sheets[0].margins, 0x13);
    for (const PrinterPacket &packet : printer_packets()) EXPECT_EQ(packet.sum, packet.checksum);
}

// Ctrl+C, SIGTERM and a crash: the child dies of its signal, and the port
// it held is idle and released.
TEST(ParportSignalTest, EndingSignalsPutThePortBack) {
    std::vector<int> signals{SIGINT, SIGTERM, SIGABRT};
    // The sanitizers take every SIGSEGV for their own report.
#if defined(__has_feature)
#if !__has_feature(thread_sanitizer) && !__has_feature(address_sanitizer)
    signals.push_back(SIGSEGV);
#endif
#elif !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    signals.push_back(SIGSEGV);
#endif
    for (int signal : signals) {
        SCOPED_TRACE(strsignal(signal));
        void *shared = mmap(nullptr, sizeof(FakePortPins), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        FakePortPins *pins = new (shared) FakePortPins;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20);
            FakePort port({}, pins);
            if (start_machine({"--link", "parport"}) != 0) _exit(3);
            outb(LPT1_DATA_PORT, 1);
            outb(LPT1_CONTROL_PORT, 0x1C);
            if (pins->data.load() != 1) _exit(4);
            if (signal == SIGABRT)
                abort();
            else
                raise(signal);
            for (;;) pause();
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(pins->data.load(), 0);
        EXPECT_EQ(pins->control.load(), 0x0C);
        EXPECT_FALSE(pins->claimed.load());
        EXPECT_FALSE(pins->opened.load());
        EXPECT_EQ(pins->releases.load(), 1);
        munmap(shared, sizeof(FakePortPins));
    }
}

} // namespace
