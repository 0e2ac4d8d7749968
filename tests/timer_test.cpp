// SPDX-License-Identifier: GPL-3.0-or-later
// The timer chip's counter 0 as a program reads it, in virtual time.
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/pc/pit.h"
#include "machine/tick_count.h"
#include "machine/timer.h"
#include "tests/support/machine_test_support.h"

namespace {

class TimerChipTest : public DeviceTest {};

uint16_t latch_and_read() {
    outb(PIT_COMMAND_PORT, PIT_LATCH_COUNTER0);
    uint8_t low = inb(PIT_COUNTER0_PORT);
    return uint16_t(inb(PIT_COUNTER0_PORT) << 8 | low);
}

// Down by 2 an input clock, round twice a period, IRQ 0 at every period's
// start; a program polling it wakes every quarter period.
TEST_F(TimerChipTest, CounterRunsInModeThreeAndPollingWakesEveryQuarterPeriod) {
    const uint64_t quarter = PIT_PERIOD_NS / 4;
    // Within two input clocks: the quarter's wake may come a nanosecond early.
    auto near = [](uint16_t count, uint16_t expected) {
        return uint16_t(count - expected + 4) <= 8;
    };
    EXPECT_TRUE(near(latch_and_read(), 0x0000));
    wait_for_interrupt();
    EXPECT_EQ(machine_time(), quarter);
    EXPECT_TRUE(near(latch_and_read(), 0x8000));
    wait_for_interrupt();
    EXPECT_TRUE(near(latch_and_read(), 0x0000)) << "round once in half a period";
    uint64_t last = machine_time();
    while (machine_time() < PIT_PERIOD_NS + quarter) {
        wait_for_interrupt();
        EXPECT_LE(machine_time() - last, quarter);
        last = machine_time();
        latch_and_read();
    }
    EXPECT_EQ(bios_tick_count(), 1u) << "IRQ 0 once a period";
    // The latch holds the count until both bytes are read, and the next
    // latch takes the count anew.
    uint16_t now = latch_and_read();
    outb(PIT_COMMAND_PORT, PIT_LATCH_COUNTER0);
    uint8_t low = inb(PIT_COUNTER0_PORT);
    wait_for_interrupt();
    EXPECT_EQ(uint16_t(inb(PIT_COUNTER0_PORT) << 8 | low), now);
    EXPECT_NE(latch_and_read(), now);
    EXPECT_EQ(inb(PIT_COUNTER0_PORT + 1), 0xFF);
}

} // namespace
