// SPDX-License-Identifier: GPL-3.0-or-later
// The printer board as the printer on the cable: the test plays the sender
// on the printing pins, as PIXOR's PRINT or a game would, and reads the
// answers; the stand-in board is the paper.
#include <unistd.h>

#include "machine/core/machine.h"
#include "machine/peers/peer_drivers.h"
#include "tests/support/packets.h"
#include "tests/support/printer_board_support.h"
#include "tests/support/test_support.h"
#include "tests/support/tiles.h"

namespace {

using Answer = std::pair<uint8_t, uint8_t>;

class PrinterBoardPeerTest : public PrinterBoardTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
    void boot() {
        MachineConfig config;
        PeerFailure failure;
        config.peer = find_peer_driver("printer-board")->open(device(), false, &failure);
        ASSERT_TRUE(config.peer) << failure.line;
        ASSERT_TRUE(machine_boot(std::move(config)));
    }
};

// Polls the status until the answer is `wanted` (at most 10 s); returns the
// last answer.
Answer poll_until(Answer wanted) {
    Answer answer;
    for (int polls = 0; polls < 1000; ++polls) {
        answer = send_to_printer(link_packet(0x0F));
        if (answer == wanted) break;
        usleep(10'000);
    }
    return answer;
}

TEST_F(PrinterBoardPeerTest, ACompressedJobPrintsDecodedAndTheAnswersFollowTheBoard) {
    StandInPrinterOptions o = options();
    o.print_ns = 1'000'000'000;
    StandInPrinterBoard board(o);
    boot();
    std::vector<uint8_t> band(640, 0xC3);
    band[0] = 0x12;
    band[1] = 0x34;
    // Two bytes as they are, then runs of 0xC3: 4 x 129 and 122.
    std::vector<uint8_t> coded = {0x01, 0x12, 0x34};
    for (int i = 0; i < 4; ++i) coded.insert(coded.end(), {0xFF, 0xC3});
    coded.insert(coded.end(), {0x80 + 120, 0xC3});
    EXPECT_EQ(send_to_printer(link_packet(0x01)), Answer(0x81, 0x00));
    EXPECT_EQ(send_to_printer(link_packet(0x04, coded, 1)), Answer(0x81, 0x08));
    EXPECT_EQ(send_to_printer(link_packet(0x04)), Answer(0x81, 0x08));
    // Busy from the print packet on, while the board prints.
    EXPECT_EQ(send_to_printer(link_packet(0x02, {1, 0x12, 0xE4, 0x40})), Answer(0x81, 0x06));
    EXPECT_EQ(send_to_printer(link_packet(0x0F)), Answer(0x81, 0x06));
    EXPECT_EQ(poll_until({0x81, 0x04}), Answer(0x81, 0x04));
    ASSERT_EQ(board.prints().size(), 1u);
    EXPECT_EQ(board.prints()[0].bands, band);
    EXPECT_EQ(board.prints()[0].margins, 0x12);
    EXPECT_EQ(send_to_printer(link_packet(0x01)), Answer(0x81, 0x00));
    EXPECT_EQ(send_to_printer(link_packet(0x0F)), Answer(0x81, 0x00));
    expect_clean(board);
}

TEST_F(PrinterBoardPeerTest, ErrorBitsAsTheBoardNamesThemAndNoAnswerOnceItHasGone) {
    StandInPrinterOptions o = options();
    o.instead[1] = {"Error: low battery"};
    StandInPrinterBoard board(o);
    boot();
    send_to_printer(link_packet(0x01));
    send_to_printer(link_packet(0x04, std::vector<uint8_t>(640, 0x55)));
    send_to_printer(link_packet(0x04));
    send_to_printer(link_packet(0x02, {1, 0x00, 0xE4, 0x40}));
    EXPECT_EQ(poll_until({0x81, 0x80}), Answer(0x81, 0x80));
    board.unplug();
    EXPECT_EQ(poll_until({0x00, 0x00}), Answer(0x00, 0x00));
}

} // namespace
