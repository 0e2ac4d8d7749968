// SPDX-License-Identifier: GPL-3.0-or-later
// TCP sockets for the peers that reach the cable over a network: every
// socket returned is non-blocking, with Nagle's delay off, and close-on-exec.
#pragma once

#include <cstdint>
#include <string>

// A connection to HOST:PORT made within timeout_ns, or -1 with the reason
// in *error ("unknown host", "Connection refused", "timed out", ...).
int tcp_connect(const std::string &host, uint16_t port, uint64_t timeout_ns, std::string *error);
// A socket listening on HOST:PORT, or -1 with the reason in *error. PORT 0
// lets the kernel choose; *bound_port is the port it listens on.
int tcp_listen(const std::string &host, uint16_t port, uint16_t *bound_port, std::string *error);
// A connection waiting on a listening socket, or -1 when none waits.
int tcp_accept(int listener);
// Waits at most timeout_ns until fd can be read (or written); true if so.
bool tcp_wait(int fd, bool for_writing, uint64_t timeout_ns);
