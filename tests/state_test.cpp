// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/state.h"
#include "tests/support/test_support.h"

// Pins the start values of the program's globals and packet table, so it holds only while nothing
// earlier in the same process has changed them.
TEST(State, InitialValues) {
    EXPECT_EQ(live_view, 1);
    EXPECT_EQ(data_port, 0x378);
    EXPECT_EQ(reply_start.load(), 63); // one clock before byte 8 of a packet
    EXPECT_EQ(reply_length.load(), 9);
    const uint8_t print_packet[] = {0x88, 0x33, 0x02, 0x00, 0x04, 0x00, 0x01, 0x13, 0xE4, 0x43};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(packet_table[PRINT_PACKET + i], print_packet[i]);
    EXPECT_EQ(packet_table[EMPTY_DATA_PACKET + 2], 0x04);
}
