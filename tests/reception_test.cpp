// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "app/run.h"
#include "app/state.h"
#include "link/handlers.h"
#include "link/receive.h"
#include "machine/core/machine.h"
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/keyboard.h"
#include "machine/pc/bios.h"
#include "machine/pc/cable.h"
#include "machine/peers/gameboy.h"
#include "machine/tick_count.h"
#include "screen/screen.h"
#include "tests/support/gameboy_machine.h"
#include "tests/support/link_test_support.h"
#include "tests/support/packets.h"
#include "tests/support/test_support.h"
#include "tests/support/tiles.h"

namespace {

// Where the reply window opens, as the link's bit_clock: one clock before
// byte 8 of a packet without data (8 bytes of 8 bits, less one), and four
// data bytes later in a print packet.
constexpr uint16_t WINDOW_AFTER_HEADER = 63;
constexpr uint16_t WINDOW_AFTER_PRINT = 95;

// Boots no machine itself: each test picks the sender first, a whole Game Boy or a plain list of
// bytes, and then calls run_reception. What arrived is left in the program's global buffers.
class ReceptionTest : public ProgramTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
    // gameboy_config fills in raw while it builds the configuration, before the boot. The pointer
    // only observes the Game Boy, and the caller must not delete it.
    GameBoy *boot_gameboy(GameBoyOptions options) {
        GameBoy *raw = nullptr;
        machine_boot(gameboy_config(std::move(options), &raw, false));
        return raw;
    }
    StreamPeer *boot_stream(std::vector<uint8_t> bytes) {
        auto peer = std::make_unique<StreamPeer>(std::move(bytes));
        // Taken before the move, which leaves peer empty. Ownership goes into the machine with the
        // configuration.
        StreamPeer *raw = peer.get();
        MachineConfig config;
        config.peer = std::move(peer);
        machine_boot(std::move(config));
        return raw;
    }
    // Both helpers copy as many bytes as the program's own counters say, so a wrong counter fails
    // a comparison just as a wrong byte does.
    std::vector<uint8_t> received() const { return {indata, indata + stream_length}; }
    std::vector<uint8_t> picture() const { return {outdata, outdata + picture_size}; }
};

GameBoyOptions camera(int prints = 1) {
    GameBoyOptions options;
    options.picture = gameboy_test_picture();
    options.prints = prints;
    return options;
}

// Data packets are expected to read 0x00 where the others read 0x81, even the empty data packet. A
// failed ASSERT_EQ here leaves only this helper, and the calling test goes on.
void expect_printer_answers(const GameBoy &gameboy, size_t packets) {
    auto answers = gameboy.answers();
    ASSERT_EQ(answers.size(), packets);
    for (const auto &answer : answers) {
        SCOPED_TRACE(testing::Message() << "command " << int(answer.command));
        if (answer.command == 0x04) {
            EXPECT_EQ(answer.first, 0x00);
        } else {
            EXPECT_EQ(answer.first, 0x81);
        }
        EXPECT_EQ(answer.second, 0x00);
    }
}

std::vector<uint8_t> packet(uint8_t command, std::vector<uint8_t> data = {}) {
    return link_packet(command, data);
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(ReceptionTest, CameraPrintArrivesWithEveryAnswerRight) {
    GameBoy *gameboy = boot_gameboy(camera());
    run_reception();
    EXPECT_EQ(picture(), gameboy_test_picture());
    EXPECT_EQ(received(), gameboy->sent());
    // 22 packets with 10 bytes of framing each make 220; 5760 tile bytes and the 4 data bytes of
    // the print packet bring it to 5984.
    EXPECT_EQ(stream_length, 5984);
    expect_printer_answers(*gameboy, 22);
}

TEST_F(ReceptionTest, ThreePrintsInOneReceptionFollowEachOther) {
    GameBoy *gameboy = boot_gameboy(camera(3));
    run_reception();
    std::vector<uint8_t> expected;
    const std::vector<uint8_t> one = gameboy_test_picture();
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(picture(), expected);
    EXPECT_EQ(received(), gameboy->sent());
    expect_printer_answers(*gameboy, 66);
}

TEST_F(ReceptionTest, FullBuffersKeepNothingPastTheirEndsAndGoOnAnswering) {
    // Six prints send 35904 bytes: more than indata and outdata hold.
    GameBoy *gameboy = boot_gameboy(camera(6));
    run_reception();
    EXPECT_EQ(stream_length, INDATA_SIZE);
    EXPECT_EQ(picture_size, OUTDATA_SIZE);
    EXPECT_TRUE(std::equal(indata, indata + INDATA_SIZE, gameboy->sent().begin()));
    // Five whole pictures fill 28800 bytes, so only the first 3200 bytes of the sixth fit into the
    // 32000.
    EXPECT_EQ(std::memcmp(outdata + 5 * 5760, gameboy_test_picture().data(), 32000 - 5 * 5760), 0);
    // 6 times 22 answers: the packets are still followed and answered after storing has stopped.
    expect_printer_answers(*gameboy, 132);
}

TEST_F(ReceptionTest, SecondReceptionStartsAfreshButKeepsTheReplyStart) {
    boot_stream(concat({packet(0x01), packet(0x02, {1, 0, 0xE4, 0x40})}));
    run_reception();
    // The print packet was the last one answered, so its later window has replaced the 63 set by
    // the initialise packet.
    EXPECT_EQ(reply_start.load(), WINDOW_AFTER_PRINT);
    machine_shutdown();
    boot_stream(packet(0x0F));
    run_reception();
    // Just the 10 bytes of the status packet; the 24 bytes of the first reception are not counted
    // in.
    EXPECT_EQ(stream_length, 10);
    EXPECT_EQ(picture_size, 0);
}

TEST_F(ReceptionTest, InitialisePacketGetsItsAnswerInItsLastTwoBytes) {
    StreamPeer *peer = boot_stream(packet(0x01));
    run_reception();
    ASSERT_EQ(peer->read.size(), 10u);
    EXPECT_EQ(peer->read[8], 0x81);
    EXPECT_EQ(peer->read[9], 0x00);
    // The reply line must stay low through the sync bytes, header and checksum, or the sender
    // would read stray bits there.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(peer->read[i], 0x00) << i;
    EXPECT_EQ(reply_start.load(), WINDOW_AFTER_HEADER);
}

TEST_F(ReceptionTest, DataLengthsDecideWhatIsCopied) {
    std::vector<uint8_t> tiles(640);
    for (size_t i = 0; i < tiles.size(); ++i) tiles[i] = uint8_t(i * 7);
    tiles[100] = 0x88; // a packet start inside the data is only data
    tiles[101] = 0x33;
    tiles[102] = 0x01;
    // The length is stored low byte first, so 0x10 0x80 is 0x8010, which is negative as a signed
    // 16-bit number. Nothing may be copied for it, and the bytes 1 to 4 must not show up in the
    // picture.
    std::vector<uint8_t> negative = {0x88, 0x33, 0x04, 0x00, 0x10, 0x80, 1, 2, 3, 4, 0, 0, 0, 0};
    boot_stream(concat({packet(0x04, tiles), packet(0x04), negative, packet(0x0F)}));
    run_reception();
    EXPECT_EQ(picture(), tiles);
}

TEST_F(ReceptionTest, SyncBytesEndingTheDataMakeTheChecksumHighByteACommand) {
    // Data ends in 0x88 and its checksum's low byte is 0x33, so the high
    // byte (0x01) is taken as an initialise command.
    std::vector<uint8_t> bytes = {0x88, 0x33, 0x04, 0x00, 0x02, 0x00,
                                  0xA5, 0x88, 0x33, 0x01, 0x00, 0x00};
    // Guards the test's own numbers: the sum is 0x133, so the low byte completes 88 33 and the
    // high byte 0x01 lands where a command is expected.
    ASSERT_EQ((0x04 + 0x02 + 0xA5 + 0x88) & 0xFF, 0x33);
    boot_stream(bytes);
    run_reception();
    EXPECT_EQ(reply_start.load(), WINDOW_AFTER_HEADER);
    EXPECT_EQ(picture(), (std::vector<uint8_t>{0xA5, 0x88}));
}

TEST_F(ReceptionTest, AStreamStartingWithoutSyncIsNotAPacket) {
    // Left over from a reception that ended on 88 33: the next one starts
    // counting afresh, so its first byte is no command.
    boot_stream({0x88, 0x33});
    run_reception();
    machine_shutdown();
    // If the 88 33 of the first stream still counted, this would be a data packet of two bytes,
    // and 0x11 0x22 would end up in the picture.
    boot_stream({0x04, 0x00, 0x02, 0x00, 0x11, 0x22});
    run_reception();
    EXPECT_EQ(picture_size, 0);
}

TEST_F(ReceptionTest, ALostPulseLeavesTheRestMisframed) {
    GameBoyOptions options = camera();
    options.drop_pulse = 8 * 30 + 3; // inside the third packet
    GameBoy *gameboy = boot_gameboy(options);
    run_reception();
    const std::vector<uint8_t> &sent = gameboy->sent();
    // The loop below compares up to byte 39, so a shorter reception must stop here.
    ASSERT_GT(stream_length, 40);
    // Before the loss every byte is right; after it each is the sent
    // stream shifted one bit to the left.
    EXPECT_TRUE(std::equal(indata, indata + 30, sent.begin()));
    // Starts at 31 because byte 30 holds bits from both sides of the loss.
    for (int i = 31; i < 40; ++i)
        EXPECT_EQ(indata[i], uint8_t(sent[i] << 1 | sent[i + 1] >> 7)) << i;
    // One pulse short leaves seven bits at the end, which never fill a byte.
    EXPECT_EQ(stream_length, sent.size() - 1);
    EXPECT_NE(picture(), gameboy_test_picture());
}

TEST_F(ReceptionTest, AStrayPulseAlsoMisframes) {
    GameBoyOptions options = camera();
    options.extra_pulse = 8 * 25;
    GameBoy *gameboy = boot_gameboy(options);
    run_reception();
    const std::vector<uint8_t> &sent = gameboy->sent();
    EXPECT_TRUE(std::equal(indata, indata + 25, sent.begin()));
    // The stray pulse samples a low line, so a 0 enters at the top and the byte's last bit slips
    // into the next one.
    EXPECT_EQ(indata[25], sent[25] >> 1);
    EXPECT_NE(picture(), gameboy_test_picture());
}

TEST_F(ReceptionTest, SpaceBarEndsTheLoopWhileItWaits) {
    MachineConfig config;
    // 0xB9 is the release of the space bar, 0x39 with the top bit set. The release clears the stop
    // flag again, so the loop has to notice it while the key is held, which the upper time limit
    // below checks.
    config.keys = {{2 * NS_PER_SECOND, SCAN_SPACE}, {3 * NS_PER_SECOND, 0xB9}};
    machine_boot(std::move(config));
    run_reception();
    EXPECT_EQ(stream_length, 0);
    EXPECT_GE(machine_time(), 2 * NS_PER_SECOND);
    EXPECT_LT(machine_time(), 3 * NS_PER_SECOND);
}

TEST_F(ReceptionTest, LiveViewDrawsEachTileLineAndWrapsAfterEighteenRows) {
    std::memset(screen, 0xEE, SCREEN_WIDTH * SCREEN_HEIGHT);
    std::vector<uint8_t> second = gameboy_test_picture();
    // Inverting both bytes of a line turns colour c into 3 - c, so every pixel differs from the
    // first screen and one left over from it can't pass.
    for (auto &byte : second) byte = uint8_t(~byte);
    GameBoyOptions options = camera();
    options.picture.insert(options.picture.end(), second.begin(), second.end());
    boot_gameboy(options);
    run_reception();
    // The view shows the second screen, drawn over the first.
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 160; ++x) {
            ASSERT_EQ(screen[(32 + y) * 320 + 80 + x], tile_pixel(second, x, y)) << x << "," << y;
        }
    EXPECT_EQ(screen[31 * 320 + 80], 0xEE);
    EXPECT_EQ(screen[176 * 320 + 80], 0xEE);
    EXPECT_EQ(screen[32 * 320 + 79], 0xEE);
    EXPECT_EQ(screen[32 * 320 + 240], 0xEE);
}

TEST_F(ReceptionTest, WithLiveViewOffNothingIsDrawn) {
    std::memset(screen, 0xEE, SCREEN_WIDTH * SCREEN_HEIGHT);
    boot_gameboy(camera());
    live_view = 0;
    run_reception();
    // The setting is global, so it is put back before the checks, where a failing ASSERT would
    // leave the test early.
    live_view = 1;
    EXPECT_EQ(picture(), gameboy_test_picture());
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) ASSERT_EQ(screen[i], 0xEE) << i;
}

// The handlers, driven pulse by pulse.
class HandlerTest : public ReceptionTest {
  protected:
    // The machine has to be running before the handlers are installed in its vectors. The counters
    // are cleared by hand because no run_reception does it here. TearDown does not take the
    // handlers out, so each test calls remove_link_handlers itself.
    void SetUp() override {
        ReceptionTest::SetUp();
        machine_boot(MachineConfig{});
        sample_count = 0;
        bit_clock = 0;
        install_link_handlers();
    }
};

TEST_F(HandlerTest, SamplesTheGameBoysDataLine) {
    wire_clock_pulse(true);
    wire_clock_pulse(false);
    EXPECT_EQ(sample_count.load(), 2);
    EXPECT_EQ(bit_clock.load(), 2);
    // The data line's level sits in bit 5 of a sample: 0x20 for high, 0x00 for low.
    EXPECT_EQ(buffer[0], 0x20);
    EXPECT_EQ(buffer[1], 0x00);
    remove_link_handlers();
}

TEST_F(HandlerTest, ReplyWindowCoversTenClocks) {
    // The levels are the bits of 0x81, highest first, with 1 at offsets 0 and 7, then two 0s. The
    // last 0 stays on the line, so the rest of the status byte reads as 0 without further writes.
    reply_start = 100;
    struct Case {
        uint16_t clock;
        uint8_t expected; // 0xAA: the register was not written
    } cases[] = {{99, 0xAA}, {100, 1}, {101, 0}, {106, 0},
                 {107, 1},   {108, 0}, {109, 0}, {110, 0xAA}};
    for (const Case &c : cases) {
        // The register keeps its last value, so it is marked again before every pulse to tell a
        // written 0 from no write at all.
        outb(data_port, 0xAA);
        bit_clock = c.clock;
        wire_clock_pulse(false);
        EXPECT_EQ(inb(data_port), c.expected) << "bit_clock " << c.clock;
    }
    remove_link_handlers();
    // reply_start outlives a reception, so the test's 100 must not be left for the next one.
    reply_start = WINDOW_AFTER_HEADER;
}

TEST_F(HandlerTest, AFullQueueDropsNewSamplesAndStoresNothingPastItsEnd) {
    // Only the pulse for the last free slot and the 20 after it are high, so a sample stored one
    // place too early would show in the slot before the last.
    for (int i = 0; i < BUFFER_SIZE + 20; ++i) wire_clock_pulse(i >= BUFFER_SIZE - 1);
    EXPECT_EQ(sample_count.load(), BUFFER_SIZE);
    // The clock goes on counting when samples are dropped, since the reply window is timed by it
    // and not by the queue.
    EXPECT_EQ(bit_clock.load(), BUFFER_SIZE + 20);
    EXPECT_EQ(buffer[BUFFER_SIZE - 2], 0x00);
    EXPECT_EQ(buffer[BUFFER_SIZE - 1], 0x20);
    remove_link_handlers();
}

TEST_F(HandlerTest, SpaceBarSetsAndClearsTheStopFlagAndKeysStillReachTheBios) {
    struct Case {
        uint8_t scan_code;
        uint16_t stop;
    } cases[] = {{SCAN_SPACE, 1}, {0x1E, 1}, {0x9E, 1}, {0xB9, 0}, {0x1E, 0}, {0x9E, 0}};
    for (const Case &c : cases) {
        keyboard_event(c.scan_code);
        EXPECT_EQ(stop_flag.load(), c.stop) << int(c.scan_code);
    }
    remove_link_handlers();
    // A key reads as scan code in the high byte and character in the low one: 0x3920 is a space,
    // 0x1E61 an a. Releases queue nothing, and 0 means the queue is empty.
    EXPECT_EQ(bios_read_key(), 0x3920);
    EXPECT_EQ(bios_read_key(), 0x1E61);
    EXPECT_EQ(bios_read_key(), 0x1E61);
    EXPECT_EQ(bios_read_key(), 0);
}

TEST_F(HandlerTest, TimeOfDayStandsStillDuringAReception) {
    uint32_t ticks = bios_tick_count();
    for (int i = 0; i < 40; ++i) wait_for_interrupt();
    EXPECT_EQ(bios_tick_count(), ticks);
    remove_link_handlers();
    for (int i = 0; i < 40; ++i) wait_for_interrupt();
    EXPECT_GT(bios_tick_count(), ticks);
}

TEST_F(HandlerTest, RemovalRestoresVectorsMasksIrq7AndDisablesThePort) {
    // SetUp has already installed the handlers, so they are removed and a new machine is booted to
    // get vectors and registers untouched by them.
    remove_link_handlers();
    machine_shutdown();
    machine_boot(MachineConfig{});
    outb(PIC_MASK_PORT, 0x38); // IRQ 7 unmasked before: masked after all the same
    InterruptHandler timer = dos_get_vector(TIMER_VECTOR);
    InterruptHandler keyboard = dos_get_vector(KEYBOARD_VECTOR);
    InterruptHandler link = dos_get_vector(LINK_VECTOR);
    uint8_t control = inb(control_port);
    install_link_handlers();
    EXPECT_EQ(dos_get_vector(LINK_VECTOR), &link_handler);
    EXPECT_EQ(inb(PIC_MASK_PORT) & 0x80, 0);
    EXPECT_EQ(inb(control_port) & 0x10, 0x10);
    remove_link_handlers();
    EXPECT_EQ(dos_get_vector(TIMER_VECTOR), timer);
    EXPECT_EQ(dos_get_vector(KEYBOARD_VECTOR), keyboard);
    EXPECT_EQ(dos_get_vector(LINK_VECTOR), link);
    // 0x38 with bit 7 added is 0xB8: the other mask bits come back as they were, but IRQ 7 ends up
    // masked although it was open before.
    EXPECT_EQ(inb(PIC_MASK_PORT), 0xB8);
    EXPECT_EQ(inb(control_port), control);
    // With the port off, pulses reach no handler.
    wire_clock_pulse(true);
    EXPECT_EQ(bit_clock.load(), 0);
}

} // namespace
