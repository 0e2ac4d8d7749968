// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/emulator_side.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// An interrupted poll starts again with the full timeout. A peer's hang-up also counts as
// readable, so it is the recv that follows which finds the end of the stream.
bool wait_readable(int fd, int timeout_ms) {
    pollfd ready{fd, POLLIN, 0};
    int got;
    do got = poll(&ready, 1, timeout_ms);
    while (got < 0 && errno == EINTR);
    return got > 0;
}

// Without this, Nagle's algorithm could hold back a small packet until the peer acknowledges the
// one before it.
void no_delay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

bool EmulatorSide::listen_any() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port; getsockname then overwrites address with the one
    // chosen.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    listening_port = ntohs(address.sin_port);
    return true;
}

bool EmulatorSide::accept_one(int timeout_ms) {
    if (!wait_readable(listener, timeout_ms)) return false;
    connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) no_delay(connection);
    return connection >= 0;
}

bool EmulatorSide::connect_to(uint16_t port, int timeout_ms) {
    // Tries every 10 ms, as the other side may not be listening yet: a timeout of 0 still gives
    // one try, 100 gives eleven.
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        // Each try needs a new socket, since POSIX leaves a socket's state unspecified after a
        // failed connect.
        connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(port);
        if (connect(connection, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            no_delay(connection);
            return true;
        }
        ::close(connection);
        connection = -1;
        usleep(10'000);
    }
    return false;
}

bool EmulatorSide::send_bytes(const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that would end
        // the test process.
        ssize_t sent = ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += size_t(sent);
    }
    return true;
}

bool EmulatorSide::send(const LinkPacket &packet) {
    std::string bytes = {char(packet.command), char(packet.b2), char(packet.b3), char(packet.b4)};
    // The time goes out lowest byte first: 0x01020304 is sent as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) bytes += char(packet.time >> shift);
    return send_bytes(bytes);
}

// TCP may deliver the eight bytes in pieces, so they are gathered first and *packet is written
// only once all have come. With polling set, it spins on non-blocking reads until the deadline
// instead of sleeping in poll.
bool EmulatorSide::receive(LinkPacket *packet, int timeout_ms) {
    unsigned char bytes[8];
    size_t got = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got < 8) {
        if (!polling && !wait_readable(connection, timeout_ms)) return false;
        ssize_t count = recv(connection, bytes + got, 8 - got, polling ? MSG_DONTWAIT : 0);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < deadline) continue;
        if (count <= 0) return false;
        got += size_t(count);
    }
    packet->command = bytes[0];
    packet->b2 = bytes[1];
    packet->b3 = bytes[2];
    packet->b4 = bytes[3];
    // The top byte is widened before its shift, because 0x80 or more shifted by 24 would overflow
    // a signed int.
    packet->time = uint32_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24);
    return true;
}

// Sends both packets before reading, so neither side waits for the other; only the first packet
// received is checked.
bool EmulatorSide::handshake(int timeout_ms) {
    LinkPacket version{LINK_VERSION, 1, 4, 0, 0};
    LinkPacket first;
    return send(version) && send({LINK_STATUS, 1, 0, 0, 0}) && receive(&first, timeout_ms) &&
           first.command == LINK_VERSION && first.b2 == 1 && first.b3 == 4;
}

int EmulatorSide::transfer(uint8_t byte, uint32_t time, int timeout_ms) {
    if (!send({LINK_SYNC1, byte, 0x81, 0, time})) return -1;
    LinkPacket answer;
    // Packets of other kinds that arrive before the answer are read and dropped, and each one
    // starts the timeout again.
    while (receive(&answer, timeout_ms))
        if (answer.command == LINK_SYNC2) return answer.b2;
    return -1;
}

// Leaves the listener open, so accept_one can take another connection afterwards; the -1 makes a
// second call do nothing.
void EmulatorSide::hang_up() {
    if (connection >= 0) ::close(connection);
    connection = -1;
}

void EmulatorSide::close_all() {
    hang_up();
    if (listener >= 0) ::close(listener);
    listener = -1;
}
