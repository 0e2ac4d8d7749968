// SPDX-License-Identifier: GPL-3.0-or-later
// TCP sockets for the peers that reach the cable over a network: every
// socket returned is non-blocking, with Nagle's delay off, and not
// inherited by the programs the machine starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A socket (a descriptor on Linux, a Winsock SOCKET on Windows), or
// NO_SOCKET.
using TcpSocket = std::intptr_t;
constexpr TcpSocket NO_SOCKET = -1;

// A connection to HOST:PORT made within timeout_ns, or NO_SOCKET with the
// reason in *error ("unknown host", "Connection refused", "timed out", ...).
TcpSocket tcp_connect(const std::string &host, uint16_t port, uint64_t timeout_ns,
                      std::string *error);
// A socket listening on HOST:PORT, or NO_SOCKET with the reason in *error.
// PORT 0 lets the system choose; *bound_port is the port it listens on.
TcpSocket tcp_listen(const std::string &host, uint16_t port, uint16_t *bound_port,
                     std::string *error);
// A connection waiting on a listening socket, or NO_SOCKET when none waits.
TcpSocket tcp_accept(TcpSocket listener);
// Waits at most timeout_ns until the socket can be read (or written), has
// a connection waiting, or has failed; true if so.
bool tcp_wait(TcpSocket socket, bool for_writing, uint64_t timeout_ns);
// Without waiting: the bytes the socket took (or read), TCP_NOTHING when
// it takes none (or none has come) now, TCP_CLOSED once the connection has
// failed or, for a read, the other side has closed it.
constexpr long TCP_NOTHING = -1, TCP_CLOSED = -2;
long tcp_send(TcpSocket socket, const char *bytes, size_t size);
long tcp_receive(TcpSocket socket, char *bytes, size_t size);
// No more to send: the other side reads the end after what was sent.
void tcp_shutdown_sending(TcpSocket socket);
void tcp_close(TcpSocket socket);
