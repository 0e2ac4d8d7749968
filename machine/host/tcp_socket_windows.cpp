// SPDX-License-Identifier: GPL-3.0-or-later
// Winsock. The waits use select, which (unlike WSAPoll on Windows before
// 10 2004) also tells of a connection that was refused.
#include "machine/host/tcp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "common/windows_text.h"
#include "machine/host/host_clock.h"

namespace {

// Winsock is started once, for the whole process.
bool winsock_started() {
    // The first call runs the lambda, and the language makes other threads wait for it. A failure
    // is remembered too: later calls return false without another try.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// The words Linux uses for the failures a user meets most.
std::string socket_error_text(int code) {
    switch (code) {
    case WSAECONNREFUSED:
        return "Connection refused";
    case WSAETIMEDOUT:
        return "timed out";
    case WSAEADDRINUSE:
        return "Address already in use";
    default:
        return windows_error_text(DWORD(code));
    }
}

// Both types are as wide as a pointer, and INVALID_SOCKET has all bits set, so it and NO_SOCKET
// (-1) convert into each other.
SOCKET as_socket(TcpSocket socket) {
    return static_cast<SOCKET>(socket);
}

void set_no_delay(SOCKET socket) {
    BOOL on = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
}

// Non-blocking, and not inherited by the programs the machine starts.
SOCKET make_socket(int family, int type, int protocol) {
    SOCKET made = WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (made == INVALID_SOCKET) return made;
    u_long on = 1;
    ioctlsocket(made, FIONBIO, &on);
    return made;
}

addrinfo *resolve(const std::string &host, uint16_t port, bool passive, std::string *error) {
    // Connecting and listening both come through here before any other socket call, so this check
    // starts Winsock for them; getaddrinfo itself needs it.
    if (!winsock_started()) {
        *error = "Winsock cannot be started";
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo *found = nullptr;
    int failure = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (failure == 0) return found;
    // On Windows the EAI codes are Winsock error numbers, which is why any other failure can go to
    // socket_error_text.
    bool unknown = failure == EAI_NONAME || failure == EAI_AGAIN || failure == EAI_FAIL ||
                   failure == WSANO_DATA;
    *error = unknown ? "unknown host" : socket_error_text(failure);
    return nullptr;
}

} // namespace

bool tcp_wait(TcpSocket socket, bool for_writing, uint64_t timeout_ns) {
    // The socket goes into both sets because select reports a failed connection attempt in the
    // exception set, not the writable one. Without the second set a refused connection would look
    // like a timeout.
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(as_socket(socket), &ready);
    FD_SET(as_socket(socket), &failed);
    // Rounded up, so that a short wait does not become none: 1,500 ns gives 2 microseconds. The
    // next line splits the total, 2,500,000 becoming 2 s and 500,000 microseconds.
    uint64_t microseconds = (timeout_ns + 999) / 1000;
    timeval timeout{long(microseconds / 1'000'000), long(microseconds % 1'000'000)};
    // Winsock ignores the first argument. A timeout gives 0 and an error a negative number, and
    // both are returned as false.
    return select(0, for_writing ? nullptr : &ready, for_writing ? &ready : nullptr, &failed,
                  &timeout) > 0;
}

TcpSocket tcp_connect(const std::string &host, uint16_t port, uint64_t timeout_ns,
                      std::string *error) {
    addrinfo *found = resolve(host, port, false, error);
    if (found == nullptr) return NO_SOCKET;
    // Shared by all the addresses, not renewed for each: with 3 s allowed, an address that is
    // silent for 2 s leaves the next one 1 s.
    uint64_t deadline = host_clock_ns() + timeout_ns;
    SOCKET connection = INVALID_SOCKET;
    *error = "no address";
    for (addrinfo *address = found; address != nullptr && connection == INVALID_SOCKET;
         address = address->ai_next) {
        connection = make_socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (connection == INVALID_SOCKET) {
            *error = socket_error_text(WSAGetLastError());
            continue;
        }
        int failure = 0;
        if (connect(connection, address->ai_addr, int(address->ai_addrlen)) != 0) {
            failure = WSAGetLastError();
            // The normal answer of a non-blocking connect that is under way; any other code is a
            // failure at once.
            if (failure == WSAEWOULDBLOCK) {
                uint64_t now = host_clock_ns();
                // Kept if the deadline has passed or the wait ends empty. Otherwise SO_ERROR
                // overwrites it, with 0 for a connection that was made.
                failure = WSAETIMEDOUT;
                if (now < deadline && tcp_wait(TcpSocket(connection), true, deadline - now)) {
                    int length = sizeof failure;
                    getsockopt(connection, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&failure),
                               &length);
                }
            }
        }
        if (failure != 0) {
            *error = socket_error_text(failure);
            closesocket(connection);
            // Marks the attempt as failed so that the loop tries the next address; *error keeps
            // the reason of the last one tried.
            connection = INVALID_SOCKET;
        }
    }
    freeaddrinfo(found);
    if (connection == INVALID_SOCKET) return NO_SOCKET;
    set_no_delay(connection);
    return TcpSocket(connection);
}

TcpSocket tcp_listen(const std::string &host, uint16_t port, uint16_t *bound_port,
                     std::string *error) {
    addrinfo *found = resolve(host, port, true, error);
    if (found == nullptr) return NO_SOCKET;
    SOCKET listener = make_socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    // Windows' SO_REUSEADDR would let another program take the port too.
    BOOL on = TRUE;
    // Each step runs only if the one before it worked. The exclusive option has to be set before
    // bind to take effect.
    bool ready = listener != INVALID_SOCKET &&
                 setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                            reinterpret_cast<const char *>(&on), sizeof on) == 0 &&
                 bind(listener, found->ai_addr, int(found->ai_addrlen)) == 0 &&
                 listen(listener, 4) == 0;
    // Read at once, because freeing the addresses or closing the socket could change the thread's
    // last error. It is used only when a step failed.
    int failure = WSAGetLastError();
    freeaddrinfo(found);
    sockaddr_storage address{};
    int length = sizeof address;
    // With port 0 the number exists only after bind, so it is read back from the socket, and
    // turned from network to host byte order.
    if (ready && getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        *bound_port = ntohs(address.ss_family == AF_INET6
                                ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                                : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    if (!ready) {
        *error = socket_error_text(failure);
        if (listener != INVALID_SOCKET) closesocket(listener);
        return NO_SOCKET;
    }
    return TcpSocket(listener);
}

TcpSocket tcp_accept(TcpSocket listener) {
    SOCKET connection = accept(as_socket(listener), nullptr, nullptr);
    // An empty queue gives an error here instead of a wait, since the listener is non-blocking.
    if (connection == INVALID_SOCKET) return NO_SOCKET;
    // An accepted socket takes its listener's blocking mode; inheritance is
    // turned off by hand.
    SetHandleInformation(reinterpret_cast<HANDLE>(connection), HANDLE_FLAG_INHERIT, 0);
    set_no_delay(connection);
    return TcpSocket(connection);
}

long tcp_send(TcpSocket socket, const char *bytes, size_t size) {
    // Winsock takes the length as an int, so a call offers at most 1 << 30 bytes: of a 3 GiB
    // buffer, the first 1 GiB. The caller sends on from the count returned, as after any partial
    // send.
    int sent = send(as_socket(socket), bytes, int(std::min<size_t>(size, 1 << 30)), 0);
    if (sent > 0) return sent;
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return TCP_NOTHING;
    return TCP_CLOSED;
}

long tcp_receive(TcpSocket socket, char *bytes, size_t size) {
    // Capped as in tcp_send; what does not fit stays queued for the next call.
    int got = recv(as_socket(socket), bytes, int(std::min<size_t>(size, 1 << 30)), 0);
    if (got > 0) return got;
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return TCP_NOTHING;
    // Reached on an error, and on 0, which for a non-empty buffer means the other side has
    // finished sending.
    return TCP_CLOSED;
}

void tcp_shutdown_sending(TcpSocket socket) {
    // Only the sending half ends; tcp_receive still works, and the socket must still be closed
    // with tcp_close.
    shutdown(as_socket(socket), SD_SEND);
}

void tcp_close(TcpSocket socket) {
    closesocket(as_socket(socket));
}
