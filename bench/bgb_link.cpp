// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator link over loopback, against an emulator side written from
// the protocol (tests/support/emulator_side.h), while PIXOR receives in
// real time:
// - round trip: a sync1 sent, its sync2 back, one at a time; median, p99
//   and max in microseconds (goal: p99 below 100 us), with an emulator side
//   that polls its socket as an emulator does from its loop, and with one
//   that sleeps until data comes (adding the host's wake-up to each trip);
// - sustained rate: sync1 after sync1 with no waiting, until every sync2
//   is back, in bytes a second and as a ratio to the Game Boy's 1024 bytes
//   a second (goal: 32x). Every byte must arrive exact.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/run.h"
#include "app/state.h"
#include "machine/core/machine.h"
#include "machine/pc/cable.h"
#include "machine/peers/peer_drivers.h"
#include "tests/support/emulator_side.h"
#include "tests/support/percentile.h"

namespace {

constexpr int ROUND_TRIPS = 20'000;
constexpr int STREAM_BYTES = 30'000; // within indata
constexpr double GAME_BOY_BYTES_PER_SECOND = 1024;
constexpr int LIMIT_MS = 10'000;

using Clock = std::chrono::steady_clock;

uint8_t byte_at(int i) {
    return uint8_t(i * 29 + i / 251);
}

// Runs a reception with the emulator side doing `session` once PIXOR
// listens; true when every byte arrived exact.
template <typename Session> bool receive(int bytes, Session session) {
    EmulatorSide emulator;
    if (!emulator.listen_any()) return false;
    bool shook = false;
    std::thread side([&] {
        shook = emulator.accept_one(LIMIT_MS) && emulator.handshake(LIMIT_MS);
        if (!shook) return;
        while (!wire_listening()) usleep(1000);
        session(&emulator);
        emulator.send({LINK_WANT_DISCONNECT});
    });
    PeerFailure failure;
    MachineConfig config;
    config.realtime = true;
    config.quiet_press_delay_ns = 2'000'000;
    config.peer = BGB_DRIVER.open("127.0.0.1:" + std::to_string(emulator.port()), true, &failure);
    if (!config.peer) {
        std::fprintf(stderr, "%s\n", failure.line.c_str());
        side.join();
        return false;
    }
    machine_boot(std::move(config));
    run_reception();
    machine_shutdown();
    side.join();
    bool exact = shook && stream_length == bytes;
    for (int i = 0; exact && i < bytes; ++i) exact = indata[i] == byte_at(i);
    return exact;
}

} // namespace

int main() {
    if (!allocate_buffers()) return 1;
    std::vector<double> trips;
    bool trips_exact = true;
    for (bool polling : {false, true}) {
        trips.clear();
        trips_exact = receive(ROUND_TRIPS, [&](EmulatorSide *emulator) {
            emulator->set_polling(polling);
            for (int i = 0; i < ROUND_TRIPS; ++i) {
                auto start = Clock::now();
                if (emulator->transfer(byte_at(i), uint32_t(i), LIMIT_MS) < 0) return;
                trips.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
        });
        if (trips.empty()) return 1;
        std::printf("round trip sync1 -> sync2, %zu bytes, emulator side %s%s: median %.1f us, "
                    "p99 %.1f us, max %.0f us%s\n",
                    trips.size(), polling ? "polling" : "sleeping",
                    trips_exact ? "" : " (NOT EXACT)", percentile(trips, 0.5),
                    percentile(trips, 0.99), percentile(trips, 1.0),
                    polling ? " (goal: p99 below 100 us)" : "");
    }

    double seconds = 0;
    bool stream_exact = receive(STREAM_BYTES, [&](EmulatorSide *emulator) {
        std::string flood;
        for (int i = 0; i < STREAM_BYTES; ++i)
            flood += {char(LINK_SYNC1), char(byte_at(i)), char(0x81), 0, 0, 0, 0, 0};
        auto start = Clock::now();
        std::thread sender([&] { emulator->send_bytes(flood); });
        LinkPacket packet;
        for (int answers = 0; answers < STREAM_BYTES && emulator->receive(&packet, LIMIT_MS);)
            answers += packet.command == LINK_SYNC2;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sender.join();
    });
    double rate = STREAM_BYTES / seconds;
    std::printf("sustained: %d bytes back to back%s in %.3f s: %.0f bytes/s = %.1fx the Game Boy's "
                "1024 bytes/s (goal: 32x)\n",
                STREAM_BYTES, stream_exact ? "" : " (NOT EXACT)", seconds, rate,
                rate / GAME_BOY_BYTES_PER_SECOND);
    release_buffers();
    bool met = trips_exact && stream_exact && percentile(trips, 0.99) < 100 &&
               rate >= 32 * GAME_BOY_BYTES_PER_SECOND;
    return met ? 0 : 1;
}
