// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator link over TCP, in real time, against an emulator side
// written from the protocol (tests/support/emulator_side.h): a camera print
// answered bit for bit as over the exec link, floods, garbage and stalls,
// a side that leaves and comes back, and one PIXOR printing to another.
#include <algorithm>
#include <atomic>
#include <thread>
#include <unistd.h>

#include "app/run.h"
#include "app/state.h"
#include "machine/core/machine.h"
#include "machine/pc/cable.h"
#include "machine/peers/exec_peer.h"
#include "machine/peers/gameboy.h"
#include "machine/peers/peer_drivers.h"
#include "tests/support/emulator_side.h"
#include "tests/support/exec_report.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace {

constexpr int LIMIT_MS = 10'000;

class BgbLinkTest : public ProgramTest {
  protected:
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
};

// Boots the machine in real time, PIXOR connected to the emulator side.
bool boot_connected_to(const EmulatorSide &emulator) {
    PeerFailure failure;
    MachineConfig config;
    config.realtime = true;
    config.peer = BGB_DRIVER.open("127.0.0.1:" + std::to_string(emulator.port()), true, &failure);
    EXPECT_NE(config.peer, nullptr) << failure.line;
    return config.peer && machine_boot(std::move(config));
}

// The emulator side accepts PIXOR, shakes hands and, once PIXOR listens
// (as a user presses print then), runs `session` in its own thread.
template <typename Session> std::thread emulator_thread(EmulatorSide *emulator, Session session) {
    return std::thread([emulator, session] {
        if (!emulator->accept_one(LIMIT_MS) || !emulator->handshake(LIMIT_MS)) return;
        while (!wire_listening()) usleep(1000);
        session();
    });
}

// The answers a Game Boy reads over the exec link for the same bytes.
std::vector<uint8_t> exec_answers(const std::vector<uint8_t> &stream) {
    write_file("stream.bin", stream);
    std::string error;
    MachineConfig config;
    config.peer = ExecPeer::start(system_python() + " " + PIXOR_HELPERS +
                                      "/exec_gameboy.py report bytes=stream.bin",
                                  false, &error);
    EXPECT_NE(config.peer, nullptr) << error;
    machine_boot(std::move(config));
    run_reception();
    machine_shutdown();
    HelperReport report = read_report("report");
    std::vector<uint8_t> answers;
    for (size_t i = 0; i < report.sent.size(); ++i) answers.push_back(byte_read(report, i));
    return answers;
}

// A camera print, each byte a sync1 answered before the next; the side
// then hangs up or says it leaves. Every byte arrives, and every sync2
// holds what the Game Boy reads over the exec link, with either answers.
TEST_F(BgbLinkTest, CameraPrintIsAnsweredAsOverTheExecLink) {
    GameBoyOptions camera;
    camera.picture = gameboy_test_picture();
    const std::vector<uint8_t> stream = gameboy_print_bytes(camera);
    for (uint8_t mode : {ANSWERS_FIXED, ANSWERS_PRINTER})
        for (bool says_goodbye : {false, true}) {
            SCOPED_TRACE(mode == ANSWERS_PRINTER ? "answers printer" : "answers fixed");
            SCOPED_TRACE(says_goodbye ? "want-disconnect" : "hang up");
            answer_mode = mode;
            const std::vector<uint8_t> expected = exec_answers(stream);
            ASSERT_EQ(expected.size(), stream.size());
            EmulatorSide emulator;
            ASSERT_TRUE(emulator.listen_any());
            std::vector<int> answers;
            std::thread side = emulator_thread(&emulator, [&] {
                uint32_t time = 0;
                for (uint8_t byte : stream)
                    answers.push_back(emulator.transfer(byte, time += 2048, LIMIT_MS));
                if (says_goodbye)
                    emulator.send({LINK_WANT_DISCONNECT});
                else
                    emulator.hang_up();
            });
            ASSERT_TRUE(boot_connected_to(emulator));
            run_reception();
            machine_shutdown();
            side.join();
            EXPECT_EQ(std::vector<uint8_t>(indata, indata + stream_length), stream);
            EXPECT_EQ(std::vector<uint8_t>(outdata, outdata + picture_size), camera.picture);
            ASSERT_EQ(answers.size(), expected.size());
            size_t wrong = 0;
            for (size_t i = 0; i < answers.size(); ++i)
                if (answers[i] != expected[i] && wrong++ < 5)
                    ADD_FAILURE() << "byte " << i << " answered " << answers[i] << ", exec link "
                                  << int(expected[i]);
        }
    answer_mode = ANSWERS_FIXED;
}

// An initialise cut by 300 ms after its fourth byte, then a status packet,
// answered as a printer: a pause the emulator stamped drops the cut packet
// (0 where its 0x81 was), also when its Game Boy runs faster than real
// time; a host that holds the emulator up while its stamps run on is no
// pause. The status packet is answered 0x81 either way.
TEST_F(BgbLinkTest, APauseIsWhatTheEmulatorStampsNotWhatTheHostTakes) {
    const std::vector<uint8_t> stream = {0x88, 0x33, 0x01, 0x00, 0x00, 0x00, 0x01,
                                         0x00, 0x00, 0x00, 0x88, 0x33, 0x0F, 0x00,
                                         0x00, 0x00, 0x0F, 0x00, 0x00, 0x00};
    constexpr uint32_t BYTE_TICKS = 2048;        // a Game Boy's byte, in stamps
    constexpr uint32_t PAUSE_TICKS = 150 * 2097; // 150 ms
    struct Case {
        const char *name;
        int slept_ms;
        uint32_t stamped;
        int init_answer;
    };
    const Case cases[] = {
        {"held up by the host", 300, BYTE_TICKS, 0x81},
        {"paused", 300, PAUSE_TICKS, 0},
        {"paused in fast forward", 0, PAUSE_TICKS, 0},
    };
    answer_mode = ANSWERS_PRINTER;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorSide emulator;
        ASSERT_TRUE(emulator.listen_any());
        std::vector<int> answers;
        std::thread side = emulator_thread(&emulator, [&] {
            uint32_t time = 0;
            for (size_t i = 0; i < stream.size(); ++i) {
                if (i == 4) usleep(useconds_t(c.slept_ms) * 1000);
                time += i == 4 ? c.stamped : BYTE_TICKS;
                answers.push_back(emulator.transfer(stream[i], time, LIMIT_MS));
            }
            emulator.hang_up();
        });
        ASSERT_TRUE(boot_connected_to(emulator));
        run_reception();
        machine_shutdown();
        side.join();
        ASSERT_EQ(answers.size(), stream.size());
        EXPECT_EQ(answers[8], c.init_answer);
        EXPECT_EQ(answers[9], 0);
        EXPECT_EQ(answers[18], 0x81);
        EXPECT_EQ(answers[19], 0);
    }
    answer_mode = ANSWERS_FIXED;
}

// What the emulator side hears back while it floods.
struct Heard {
    int sync2 = 0;
    std::vector<uint32_t> sync3_times;
    int statuses = 0;
    bool goodbye = false;
};

// Sync1 after sync1 without waiting for the answers, with garbage commands,
// joypad, sync3, statuses and unasked sync2 among them, then half a packet
// and silence. Every byte arrives in order, every sync1 is answered, every
// sync3 echoed with its time and every change of status answered; the
// silence holds up neither the space bar nor the end of the run.
TEST_F(BgbLinkTest, FloodsGarbageAndStallsAreSurvived) {
    constexpr int BYTES = 4000;
    std::string flood;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sync3_times;
    int status_changes = 0;
    uint8_t last_status = 1; // the handshake's
    auto add = [&flood](uint8_t command, uint8_t b2, uint8_t b3, uint32_t time) {
        flood += {char(command), char(b2), char(b3), 0};
        for (int shift = 0; shift < 32; shift += 8) flood += char(time >> shift);
    };
    for (int i = 0; i < BYTES; ++i) {
        bytes.push_back(uint8_t(i * 37 + i / 256));
        add(LINK_SYNC1, bytes.back(), 0x81, uint32_t(i));
        if (i % 5 == 0) add(uint8_t(i % 7 == 0 ? 0xEE : 0), uint8_t(i), 0xFF, 0xFFFFFFFF);
        if (i % 9 == 0) add(LINK_JOYPAD, 0x12, 0, 0);
        if (i % 11 == 0) add(LINK_SYNC2, 0x55, 0x80, 0);
        if (i % 13 == 0) {
            sync3_times.push_back(uint32_t(i * 1000));
            add(LINK_SYNC3, 0, 0, sync3_times.back());
        }
        if (i % 17 == 0) {
            uint8_t status = (i / 34) % 2 ? 1 : 5;
            status_changes += status != last_status;
            last_status = status;
            add(LINK_STATUS, status, 0, 0);
        }
    }
    EmulatorSide emulator;
    ASSERT_TRUE(emulator.listen_any());
    Heard heard;
    std::atomic<bool> all_answered{false};
    std::thread side = emulator_thread(&emulator, [&] {
        std::thread listener([&] {
            LinkPacket packet;
            while (!heard.goodbye && emulator.receive(&packet, 30'000)) {
                heard.sync2 += packet.command == LINK_SYNC2;
                if (packet.command == LINK_SYNC3) heard.sync3_times.push_back(packet.time);
                heard.statuses += packet.command == LINK_STATUS;
                heard.goodbye = packet.command == LINK_WANT_DISCONNECT;
                if (heard.sync2 == BYTES) all_answered = true;
            }
            emulator.hang_up();
        });
        emulator.send_bytes(flood + std::string("\x68\x42\x81", 3));
        listener.join();
    });
    ASSERT_TRUE(boot_connected_to(emulator));
    std::thread user([&] {
        for (int waited = 0; !all_answered && waited < 60'000; waited += 10) usleep(10'000);
        usleep(200'000); // the stall
        machine_request_close();
    });
    run_reception();
    machine_shutdown();
    user.join();
    side.join();
    EXPECT_TRUE(all_answered);
    EXPECT_EQ(std::vector<uint8_t>(indata, indata + stream_length), bytes);
    EXPECT_EQ(heard.sync2, BYTES);
    EXPECT_EQ(heard.sync3_times, sync3_times);
    EXPECT_EQ(heard.statuses, 1 + 1 + status_changes) << "its own, the handshake's answer, changes";
    EXPECT_TRUE(heard.goodbye) << "PIXOR says it leaves when it shuts down";
}

// pixor runs in its own directory, with the background and a blank album.
std::string prepare(const std::string &directory) {
    run_command("mkdir -p " + directory + " && cp '" + PIXOR_SOURCE + "/data/PIXOR.pcx' " +
                directory + "/");
    write_file(directory + "/ALBUM.DAT", std::vector<uint8_t>(602, 0));
    return directory;
}

int run_in(const std::string &directory, const std::string &steps, const std::string &options) {
    write_file(directory + "/script.txt", bytes_of(steps));
    return run_command("cd " + directory + " && " + PIXOR_BINARY +
                       " --headless --script script.txt " + options +
                       " >console.txt 2>errors.txt </dev/null");
}

// A pixor listening in the background; its port from its first line.
struct ListeningRun {
    std::string directory;
    std::thread thread;
    int status = -1;
    ListeningRun(const std::string &where, const std::string &steps) : directory(prepare(where)) {
        thread = std::thread(
            [this, steps] { status = run_in(directory, steps, "--link bgb:listen:0"); });
    }
    uint16_t port() {
        const std::string mark = "waiting on 127.0.0.1:";
        for (int waited = 0; waited < LIMIT_MS; waited += 10) {
            std::string errors = text_of(read_file(directory + "/errors.txt"));
            size_t at = errors.find(mark);
            if (at != std::string::npos && errors.find('\n', at) != std::string::npos)
                return uint16_t(std::stoi(errors.substr(at + mark.size())));
            usleep(10'000);
        }
        return 0;
    }
    std::string errors() { return text_of(read_file(directory + "/errors.txt")); }
    int finish() {
        thread.join();
        return status;
    }
};

const std::string OK = click(280, 47);
const std::string SAVE_AND_QUIT = "key tap space\nwait 20\n" + click(280, 81) + click(280, 64);

// The other side hangs up in the middle of a packet and connects again:
// one line says so, the reception goes on, and the picture holds every
// byte of both connections.
TEST_F(BgbLinkTest, ListeningLinkTakesANewConnectionAndLosesNothing) {
    GameBoyOptions camera;
    camera.picture = gameboy_test_picture();
    const std::vector<uint8_t> stream = gameboy_print_bytes(camera);
    ListeningRun receiver("receiver", OK + "wait 6000\n" + SAVE_AND_QUIT);
    uint16_t port = receiver.port();
    ASSERT_NE(port, 0) << receiver.errors();
    usleep(500'000); // OK pressed
    const size_t half = 3001;
    for (auto part : {std::make_pair(size_t(0), half), std::make_pair(half, stream.size())}) {
        EmulatorSide emulator;
        ASSERT_TRUE(emulator.connect_to(port, LIMIT_MS));
        ASSERT_TRUE(emulator.handshake(LIMIT_MS));
        for (size_t i = part.first; i < part.second; ++i)
            ASSERT_GE(emulator.transfer(stream[i], 0, LIMIT_MS), 0) << i;
    }
    EXPECT_EQ(receiver.finish(), 0) << receiver.errors();
    std::string errors = receiver.errors();
    EXPECT_NE(errors.find("the other side closed the link; waiting for another connection"),
              std::string::npos)
        << errors;
    EXPECT_EQ(read_file("receiver/GBPIC000.DAT"), camera.picture);
}

// One PIXOR prints a region of its album over the link, another listening
// receives it: the receiving album gets exactly the printed bytes.
TEST_F(BgbLinkTest, OnePixorPrintsIntoAnother) {
    const std::string RECEIVE_AND_SAVE = OK + "wait prints\n" + SAVE_AND_QUIT;
    std::string sender = prepare("sender");
    ASSERT_EQ(run_in(sender, RECEIVE_AND_SAVE, ""), 0);
    const std::vector<uint8_t> picture = read_file("sender/GBPIC000.DAT");
    ASSERT_EQ(picture, gameboy_test_picture());
    // The inner region: tile columns 2-17 of tile rows 2-15, 16 lines a band.
    std::vector<uint8_t> inner;
    for (int band = 0; band < 7; ++band)
        for (int i = 0; i < 640; ++i) {
            int column = i % 320 / 16;
            inner.push_back(column >= 2 && column < 18 ? picture[size_t((2 + 2 * band) * 320 + i)]
                                                       : 0);
        }
    struct Case {
        const char *region;
        std::string choice;
        std::vector<uint8_t> printed;
    } cases[] = {{"whole", "", picture}, {"inner", click(20, 94), inner}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.region);
        ListeningRun receiver(std::string("receiver_") + c.region, RECEIVE_AND_SAVE);
        uint16_t port = receiver.port();
        ASSERT_NE(port, 0) << receiver.errors();
        std::string steps = click(92, 176) + click(84, 176) + c.choice + "wait 1000\n" +
                            click(280, 116) + click(280, 64);
        EXPECT_EQ(run_in(sender, steps, "--link bgb:127.0.0.1:" + std::to_string(port)), 0)
            << text_of(read_file("sender/errors.txt"));
        EXPECT_EQ(receiver.finish(), 0) << receiver.errors();
        EXPECT_EQ(read_file(receiver.directory + "/GBPIC000.DAT"), c.printed)
            << receiver.errors() << text_of(read_file("sender/errors.txt"));
    }
}

} // namespace
