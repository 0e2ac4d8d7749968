// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator's end of the TCP link, written from the link protocol alone
// for tests and benchmarks: 8-byte packets (command, three bytes, a 32-bit
// little-endian timestamp), version 1.4 first. It shares no code with the
// link it talks to. Its socket blocks; every wait has a limit.
#pragma once

#include <cstdint>
#include <string>

struct LinkPacket {
    uint8_t command = 0, b2 = 0, b3 = 0, b4 = 0;
    uint32_t time = 0;
};

enum : uint8_t {
    LINK_VERSION = 1,
    LINK_JOYPAD = 101,
    LINK_SYNC1 = 104,
    LINK_SYNC2 = 105,
    LINK_SYNC3 = 106,
    LINK_STATUS = 108,
    LINK_WANT_DISCONNECT = 109,
};

class EmulatorSide {
  public:
    EmulatorSide() = default;
    EmulatorSide(const EmulatorSide &) = delete;
    EmulatorSide &operator=(const EmulatorSide &) = delete;
    ~EmulatorSide() { close_all(); }

    // Listens on 127.0.0.1, on a port the kernel chooses (Link > Listen).
    bool listen_any();
    uint16_t port() const { return listening_port; }
    bool accept_one(int timeout_ms);
    // Connects to 127.0.0.1:port (Link > Connect).
    bool connect_to(uint16_t port, int timeout_ms);

    // Polling: receive spins on the socket, as an emulator reads it from
    // its emulation loop, instead of sleeping until data comes.
    void set_polling(bool on) { polling = on; }

    bool send(const LinkPacket &packet);
    bool send_bytes(const std::string &bytes);
    // The next packet, or false when none came in time (or the link closed).
    bool receive(LinkPacket *packet, int timeout_ms);
    // Sends version 1.4 and status "running"; true when the other side's
    // first packet is version 1.4.
    bool handshake(int timeout_ms);
    // As the active side: sync1 with the byte, then the byte of the sync2
    // that answers it (packets before it are passed over), or -1.
    int transfer(uint8_t byte, uint32_t time, int timeout_ms);
    // Ends the connection (the listening socket stays).
    void hang_up();
    void close_all();
    int fd() const { return connection; }

  private:
    int listener = -1;
    int connection = -1;
    uint16_t listening_port = 0;
    bool polling = false;
};
