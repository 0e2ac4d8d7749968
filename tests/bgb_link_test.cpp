// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator link's faults before the screen opens: one line saying what
// is wrong and exit status 1 (2 for settings that are wrong), against emulator sides that refuse,
// say nothing or speak another version.
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/emulator_side.h"
#include "tests/support/program_run.h"

namespace {

class BgbLinkFaultTest : public ProgramTest {};

// A port bound but not listening: connections to it are refused, and
// nobody else takes it while the socket is held.
struct RefusingPort {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    uint16_t port = 0;
    RefusingPort() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr *>(&address), length);
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(fd); }
};

TEST_F(BgbLinkFaultTest, EachFaultGetsOneLineAndItsStatus) {
    RefusingPort refusing;
    EmulatorSide silent; // listens, never says a word
    ASSERT_TRUE(silent.listen_any());
    EmulatorSide other_version;
    ASSERT_TRUE(other_version.listen_any());
    std::thread answering([&] {
        if (!other_version.accept_one(30'000)) return;
        other_version.send({LINK_VERSION, 1, 3, 0, 0});
        LinkPacket ignored;
        other_version.receive(&ignored, 30'000);
    });
    auto at = [](const EmulatorSide &side) { return "127.0.0.1:" + std::to_string(side.port()); };
    struct Case {
        std::string link;
        std::string says;
        int status;
    } cases[] = {
        {"bgb:127.0.0.1:" + std::to_string(refusing.port), "Connection refused", 1},
        {"bgb:nohost.invalid:8765", "unknown host", 1},
        {"bgb:" + at(silent),
         "no link handshake from the emulator at " + at(silent) + " within 10 s", 1},
        {"bgb:" + at(other_version), "speaks link protocol 1.3, not 1.4", 1},
        {"bgb:listen:" + std::to_string(silent.port()), "cannot listen on " + at(silent), 1},
        {"bgb:localhost:http", "bad address", 2},
        {"bgb:listen:70000", "bad port", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        RunResult result = run_pixor_binary("--headless --link " + c.link);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        EXPECT_EQ(result.output.rfind("pixor: ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    }
    answering.join();
}

} // namespace
