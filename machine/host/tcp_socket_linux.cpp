// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/tcp_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "machine/host/host_clock.h"

namespace {

// Opens, waits on and uses non-blocking TCP sockets, each held as a plain file descriptor.
// Connecting and listening both begin with a name lookup; connecting then tries the addresses
// found in turn, while listening takes the first. Sends and receives return at once, so a caller
// that gets TCP_NOTHING can use tcp_wait before trying again. The close-on-exec and non-blocking
// flags are set as each socket is made, leaving no moment when a started program could inherit it.
void set_no_delay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

addrinfo *resolve(const std::string &host, uint16_t port, bool passive, std::string *error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the lookup would list each address several times, once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo *found = nullptr;
    int failure = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (failure == 0) return found;
    bool unknown = failure == EAI_NONAME || failure == EAI_AGAIN || failure == EAI_FAIL;
#ifdef EAI_NODATA
    unknown = unknown || failure == EAI_NODATA;
#endif
    *error = unknown ? "unknown host" : gai_strerror(failure);
    return nullptr;
}

} // namespace

bool tcp_wait(TcpSocket socket, bool for_writing, uint64_t timeout_ns) {
    uint64_t deadline = host_clock_ns() + timeout_ns;
    for (;;) {
        uint64_t now = host_clock_ns();
        // Rounded up to whole milliseconds, as poll counts them: 1,500,000 ns left gives 2 ms.
        // Rounded down, the wait would report a timeout before the deadline.
        int milliseconds = now >= deadline ? 0 : int((deadline - now + 999'999) / 1'000'000);
        pollfd ready{int(socket), short(for_writing ? POLLOUT : POLLIN), 0};
        int got = poll(&ready, 1, milliseconds);
        // poll also reports errors and hang-ups that were not asked for, so a failed connection
        // ends the wait with true.
        if (got > 0) return true;
        // A signal cuts poll short; the loop then waits only for what is left until the fixed
        // deadline.
        if (got == 0 || errno != EINTR) return false;
    }
}

TcpSocket tcp_connect(const std::string &host, uint16_t port, uint64_t timeout_ns,
                      std::string *error) {
    addrinfo *found = resolve(host, port, false, error);
    if (found == nullptr) return NO_SOCKET;
    // One deadline for all the addresses: time spent on one that does not answer is gone for the
    // next.
    uint64_t deadline = host_clock_ns() + timeout_ns;
    int fd = -1;
    *error = "no address";
    for (addrinfo *address = found; address != nullptr && fd < 0; address = address->ai_next) {
        fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                    address->ai_protocol);
        if (fd < 0) {
            *error = std::strerror(errno);
            continue;
        }
        int failure = 0;
        if (connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
            failure = errno;
            if (failure == EINPROGRESS) {
                uint64_t now = host_clock_ns();
                // Stands unless the wait succeeds; SO_ERROR then replaces it with the outcome of
                // the connection, 0 if it was made.
                failure = ETIMEDOUT;
                if (now < deadline && tcp_wait(fd, true, deadline - now)) {
                    socklen_t length = sizeof failure;
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length);
                }
            }
        }
        if (failure != 0) {
            *error = failure == ETIMEDOUT ? "timed out" : std::strerror(failure);
            close(fd);
            // Back to -1, so the loop goes on to the next address.
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return NO_SOCKET;
    set_no_delay(fd);
    return fd;
}

TcpSocket tcp_listen(const std::string &host, uint16_t port, uint16_t *bound_port,
                     std::string *error) {
    addrinfo *found = resolve(host, port, true, error);
    if (found == nullptr) return NO_SOCKET;
    int fd = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                    found->ai_protocol);
    int on = 1;
    // Stops at the first step that fails. SO_REUSEADDR lets a restarted program bind while old
    // connections on the port linger in TIME_WAIT.
    bool ready = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                 bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, 4) == 0;
    freeaddrinfo(found);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Asked of the socket itself, since for port 0 only the system knows the number it picked.
    if (ready && getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        *bound_port = ntohs(address.ss_family == AF_INET6
                                ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                                : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    if (!ready) {
        *error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return NO_SOCKET;
    }
    return fd;
}

TcpSocket tcp_accept(TcpSocket listener) {
    // On Linux an accepted socket does not take the listener's non-blocking mode, so both flags
    // are given again.
    int fd = accept4(int(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return NO_SOCKET;
    set_no_delay(fd);
    return fd;
}

long tcp_send(TcpSocket socket, const char *bytes, size_t size) {
    for (;;) {
        // MSG_NOSIGNAL turns a send to a closed connection into an error; otherwise SIGPIPE would
        // end the process. Fewer bytes than asked may be taken, and the caller must send the rest.
        ssize_t sent = send(int(socket), bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) return long(sent);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return TCP_NOTHING;
        return TCP_CLOSED;
    }
}

long tcp_receive(TcpSocket socket, char *bytes, size_t size) {
    for (;;) {
        ssize_t got = recv(int(socket), bytes, size, MSG_DONTWAIT);
        if (got > 0) return long(got);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return TCP_NOTHING;
        // A result of 0 for a non-empty buffer is the other side's orderly end, and is reported
        // like a failure.
        return TCP_CLOSED;
    }
}

void tcp_shutdown_sending(TcpSocket socket) {
    shutdown(int(socket), SHUT_WR);
}

void tcp_close(TcpSocket socket) {
    close(int(socket));
}
