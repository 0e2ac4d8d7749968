// SPDX-License-Identifier: GPL-3.0-or-later
// Printing in real time: every data register write takes at least a
// microsecond, so bit_delay sets the link speed as it did on the PC.
#include <chrono>

#include "app/state.h"
#include "link/print.h"
#include "machine/core/machine.h"
#include "machine/instruments/port_log.h"
#include "machine/peers/printer.h"
#include "tests/support/test_support.h"

namespace {

class PrintRealtimeTest : public ProgramTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
};

TEST_F(PrintRealtimeTest, EveryWriteTakesAtLeastAMicrosecond) {
    for (int i = 0; i < OUTDATA_SIZE; ++i) outdata[i] = uint8_t(i * 3);
    for (uint16_t delay : {1, 4}) {
        SCOPED_TRACE(delay);
        MachineConfig config;
        config.realtime = true;
        machine_boot(std::move(config));
        bit_delay = delay;
        auto start = std::chrono::steady_clock::now();
        print_picture(0, 0, 160, 32, 0, 0, 32);
        auto elapsed = std::chrono::steady_clock::now() - start;
        uint64_t writes = port_writes();
        machine_shutdown();
        EXPECT_EQ(writes, uint64_t(10 + 2 * 660 + 10 + 14) * 8 * 2 * delay);
        EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(),
                  int64_t(writes));
        // The printer on the cable took the whole job all the same.
        std::vector<PrinterSheet> sheets = printer_sheets();
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].tiles, std::vector<uint8_t>(outdata, outdata + 1280));
    }
}

} // namespace
