// SPDX-License-Identifier: GPL-3.0-or-later
// The processor's halt: it lasts until an interrupt has been taken, on
// whichever thread took it, or until its deadline.
#include <chrono>
#include <thread>

#include "machine/core/machine.h"
#include "machine/host/host_clock.h"
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/pc/pic.h"
#include "machine/pc/processor.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t MINUTE_NS = 60 * NS_PER_SECOND;

std::atomic<int> handled{0};

void counting_keyboard_handler() {
    handled.fetch_add(1);
    outb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
}

class ProcessorTest : public ProgramTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
};

TEST_F(ProcessorTest, AnInterruptOnAnyThreadEndsAHaltAndNothingElseDoes) {
    machine_boot(MachineConfig{});
    dos_set_vector(0x09, counting_keyboard_handler);
    handled = 0;
    // A halt that missed its interrupt would last its whole minute.
    auto halt_for_a_minute = [](uint32_t taken) {
        auto start = Clock::now();
        processor_halt(taken, host_clock_ns() + MINUTE_NS);
        return Clock::now() - start;
    };

    // Taken after the count was read, before the halt began.
    uint32_t taken = processor_interrupts_taken();
    raise_irq(1);
    EXPECT_EQ(handled.load(), 1);
    EXPECT_LT(halt_for_a_minute(taken), std::chrono::seconds(30));

    // Taken on another thread while the processor is halted.
    taken = processor_interrupts_taken();
    std::thread other([] {
        while (!processor_halted()) std::this_thread::yield();
        raise_irq(1);
    });
    EXPECT_LT(halt_for_a_minute(taken), std::chrono::seconds(30));
    other.join();
    EXPECT_EQ(handled.load(), 2);
    EXPECT_FALSE(processor_halted());

    // Nothing taken: the deadline ends it.
    taken = processor_interrupts_taken();
    auto start = Clock::now();
    processor_halt(taken, host_clock_ns() + 20'000'000);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(handled.load(), 2);
}

} // namespace
