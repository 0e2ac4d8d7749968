// SPDX-License-Identifier: GPL-3.0-or-later
// An emulator's link port over TCP (--link bgb): the emulated Game Boy on
// the other end of a socket instead of a cable.
//
// The stream is cut into packets of 8 bytes: command, three bytes, and a
// 32-bit little-endian timestamp counting 2^21 a second (low 31 bits). Each
// side first sends its version (1.4), then its status. The side whose Game
// Boy clocks its serial port sends sync1 with the byte it shifts out; the
// other answers with sync2 and the byte its serial register held. sync3
// carries only a timestamp; want-disconnect ends the link.
//
// Receiving: every sync1 is eight clock pulses on the cable, its byte's
// bits on pin 12 from the most significant, one pulse an action, so that
// the program's handler has run between two pulses as with any peer. The
// sync2 byte is what a Game Boy reads across those pulses: the level of
// pin 2 before the first pulse, then after each of the first seven. sync2
// and the sync3 echo carry the timestamp received: a passive side that
// keeps no time of its own never makes the emulator wait for it.
//
// Printing: every eighth rising edge on pin 4 (data register bit 2) sends
// a sync1 with the eight levels of pin 5 (bit 3) seen at those edges, at
// once, on the writer's thread; bytes are framed by counting edges from
// boot, as the printer does. From its first print on, this side is the
// active one for the connection: it stamps its own (host) time and keeps it
// flowing with a sync3 now and then, and no longer echoes sync3, so that
// two sides never echo each other forever. The sync2 answers are not read,
// as the printer's answers are not on the cable.
//
// It runs in real time only: the emulator keeps its own time. It never
// blocks the device thread: the socket does not block, input waits while
// the output is backed up, and a peer that stalls is simply not heard.
//
// Machine time follows the emulator's timestamps while it sends: the host
// may hold up the emulator, the socket or this side, which a Game Boy on a
// cable never was, and the printer's 100 ms rules must not take that for a
// pause. From each answer on, machine time runs at most IN_STEP_SLACK ahead
// of the time the emulator has stamped since (machine_time_limit), until it
// sends again or IN_STEP_LIMIT of host time has passed (then it has stopped:
// time runs on). A sync1 whose stamp is later than that by more than the
// slack is a pause of the emulated Game Boy: its pulses wait until machine
// time has passed as much. A stamp that does not advance, runs back or jumps
// further than any pause keeps no time: it is not waited for, and its answer
// holds nothing. The machine bounds the time held in total (pc/machine_time.h).
#include "machine/host/messages.h"
#include "machine/peers/peer_drivers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "machine/host/host_clock.h"
#include "machine/host/tcp_socket.h"
#include "machine/pc/cable.h"

namespace {

constexpr const char *DEFAULT_HOST = "127.0.0.1";
constexpr uint16_t DEFAULT_PORT = 8765;
constexpr uint64_t HANDSHAKE_LIMIT = 10 * NS_PER_SECOND;
// A connection that has not shaken hands in this long gives way to the next
// one waiting: an emulator speaks at once, and a silent one must not keep
// it out.
constexpr uint64_t HANDSHAKE_GRACE = 500'000'000;

constexpr uint8_t VERSION = 1;
constexpr uint8_t JOYPAD = 101; // ignored, as every command not below
constexpr uint8_t SYNC1 = 104;
constexpr uint8_t SYNC2 = 105;
constexpr uint8_t SYNC3 = 106;
constexpr uint8_t STATUS = 108;
constexpr uint8_t WANT_DISCONNECT = 109;
constexpr uint8_t VERSION_MAJOR = 1;
constexpr uint8_t VERSION_MINOR = 4;
constexpr uint8_t STATUS_RUNNING = 0x01;
constexpr uint8_t SYNC1_NORMAL_SPEED = 0x81; // bit 0 and bit 7 are always set
constexpr uint8_t SYNC2_FLAGS = 0x80;
constexpr size_t PACKET_BYTES = 8;
constexpr uint32_t TIME_MASK = 0x7FFFFFFF;

// Input is read and handled only while less output than this waits.
constexpr size_t OUTPUT_BACKLOG = 64 * 1024;
// Unread input is read up to this much.
constexpr size_t INPUT_BACKLOG = 64 * 1024;
// A side that leaves this much unread has stopped reading: the link ends.
constexpr size_t OUTPUT_LIMIT = 4 * 1024 * 1024;
// While packets flow the socket is read this often; after a quiet spell
// it is looked at only when the device thread wakes.
constexpr uint64_t BUSY_POLL = 2'000;
constexpr uint64_t BUSY_SPELL = 100'000'000;
// An active side with nothing else to send stamps its time this often.
constexpr uint64_t HEARTBEAT = 20'000'000;
// How far machine time may run ahead of the emulator's stamps, how long
// the host may hold the emulator up before it counts as stopped, and the
// longest pause a stamp can ask for (one further is a clock that jumped).
constexpr uint64_t IN_STEP_SLACK = 20'000'000;
constexpr uint64_t IN_STEP_LIMIT = NS_PER_SECOND;
constexpr uint64_t PAUSE_LIMIT = NS_PER_SECOND;
constexpr uint64_t PAUSE_STEP = 5'000'000;
// At shutdown the other side may take this long in all to take what is left
// to send and to close its end: PIXOR ends within a second whatever it does.
constexpr uint64_t CLOSING_LIMIT = 500'000'000;

struct Packet {
    uint8_t command, b2, b3, b4;
    uint32_t time;
};

void append_packet(std::string *out, const Packet &packet) {
    const char bytes[PACKET_BYTES] = {char(packet.command),
                                      char(packet.b2),
                                      char(packet.b3),
                                      char(packet.b4),
                                      char(packet.time & 0xFF),
                                      char(packet.time >> 8 & 0xFF),
                                      char(packet.time >> 16 & 0xFF),
                                      char(packet.time >> 24 & 0xFF)};
    out->append(bytes, PACKET_BYTES);
}

Packet read_packet(const char *bytes) {
    auto at = [bytes](int i) { return uint8_t(bytes[i]); };
    return {at(0), at(1), at(2), at(3),
            uint32_t(at(4) | at(5) << 8 | at(6) << 16 | uint32_t(at(7)) << 24)};
}

// The host's time in the link's units.
uint32_t link_time() {
    uint64_t ns = host_clock_ns();
    uint64_t ticks =
        ns / NS_PER_SECOND * (1u << 21) + ns % NS_PER_SECOND * (1u << 21) / NS_PER_SECOND;
    return uint32_t(ticks) & TIME_MASK;
}

// How much later than `since` the emulator stamped `stamp`, in machine
// time; 0 for a stamp that is earlier (within half the stamps' range) or
// later than any pause.
uint64_t stamped_later(uint32_t stamp, uint32_t since) {
    uint32_t ticks = (stamp - since) & TIME_MASK;
    uint64_t later = uint64_t(ticks) * NS_PER_SECOND >> 21;
    return later <= PAUSE_LIMIT ? later : 0;
}

std::string version_text(const Packet &packet) {
    return std::to_string(packet.b2) + "." + std::to_string(packet.b3);
}

bool right_version(const Packet &packet) {
    return packet.command == VERSION && packet.b2 == VERSION_MAJOR && packet.b3 == VERSION_MINOR &&
           packet.b4 == 0;
}

void say(const std::string &line) {
    message_line("emulator link: %s", line.c_str());
}

class BgbLink : public LinkPeer {
  public:
    BgbLink(TcpSocket connection, TcpSocket listening, std::string where,
            std::string handshake_rest)
        : listener(listening), place(std::move(where)), input(std::move(handshake_rest)) {
        if (connection != NO_SOCKET) begin_connection(connection, true);
    }
    ~BgbLink() override { stop(); }

    uint64_t next_action_time(uint64_t now) override {
        if (stopped) return NEVER;
        // A pause goes by in steps, each one waiting for the program, so that
        // a program that counts time on the timer chip never misses a wrap.
        if (transferring) return pulse_at > now ? std::min(pulse_at, now + PAUSE_STEP) : now;
        // While time waits for the emulator, only the socket can move it on.
        if (in_step || now >= next_poll) return now;
        if (next_poll != NEVER) return next_poll;
        // Quiet: the socket is looked at whenever the device thread wakes,
        // and the listener too while a silent connection may give way.
        TcpSocket connection = socket_unlocked();
        TcpSocket watched = connection != NO_SOCKET ? connection : listener;
        if (watched != NO_SOCKET && tcp_wait(watched, false, 0)) return now;
        if (may_give_way(now) && connection_waits()) return now;
        uint64_t next = NEVER;
        if (connection != NO_SOCKET && !handshaken)
            next = connected_at + (listener >= 0 && now < connected_at + HANDSHAKE_GRACE
                                       ? HANDSHAKE_GRACE
                                       : HANDSHAKE_LIMIT);
        if (connection != NO_SOCKET && active) next = std::min(next, last_sent_own + HEARTBEAT);
        return next;
    }

    void act(uint64_t now) override {
        if (stopped) return;
        if (transferring) {
            if (now >= pulse_at) pulse(now);
            return;
        }
        if (in_step && host_clock_ns() - answered_host > IN_STEP_LIMIT) leave_step();
        bool busy = false;
        if (may_give_way(now) && connection_waits())
            end_connection("a connection said nothing for half a second while another waited");
        if (socket_unlocked() == NO_SOCKET && listener != NO_SOCKET) accept_connection();
        if (socket_unlocked() != NO_SOCKET) busy = serve(now);
        if (busy) last_traffic = now;
        next_poll = now - std::min(now, last_traffic) < BUSY_SPELL ? now + BUSY_POLL : NEVER;
    }

    bool finished() const override { return ended.load() && !connected.load(); }

    void data_written(uint8_t value) override {
        std::lock_guard<std::mutex> guard(lock);
        bool rising = (value & LPT_DATA_PIN4) && !(last_register & LPT_DATA_PIN4);
        last_register = value;
        if (!rising) return;
        shift = uint8_t(shift << 1 | ((value & LPT_DATA_PIN5) ? 1 : 0));
        if (++edges < 8) return;
        edges = 0;
        if (socket == NO_SOCKET) {
            if (!told_unconnected) say("printing with nobody connected: the bytes go nowhere");
            told_unconnected = true;
            return;
        }
        active = true;
        send_own(Packet{SYNC1, shift, SYNC1_NORMAL_SPEED, 0, link_time()});
    }

    void stop() override {
        if (stopped) return;
        stopped = true;
        TcpSocket connection = socket_unlocked();
        if (connection != NO_SOCKET) {
            // What was printed reaches the other side before the goodbye,
            // and the goodbye before the socket closes: unread input would
            // make the close a reset that can destroy what is in flight.
            uint64_t deadline = host_clock_ns() + CLOSING_LIMIT;
            std::unique_lock<std::mutex> guard(lock);
            append_packet(&output, Packet{WANT_DISCONNECT, 0, 0, 0, 0});
            auto left = [deadline] { return deadline - std::min(deadline, host_clock_ns()); };
            while (flush_locked() && !output.empty() && left() > 0) {
                guard.unlock();
                bool taken = tcp_wait(connection, true, left());
                guard.lock();
                if (!taken) break;
            }
            guard.unlock();
            tcp_shutdown_sending(connection);
            char discard[4096];
            while (left() > 0 && tcp_wait(connection, false, left()) &&
                   tcp_receive(connection, discard, sizeof discard) > 0) {
            }
            end_connection("");
        }
        if (listener != NO_SOCKET) tcp_close(listener);
        listener = NO_SOCKET;
    }

  private:
    // Owned by the device thread (and by the booting thread before it runs).
    TcpSocket listener = NO_SOCKET;
    std::string place;
    std::string input;
    bool peer_closed = false;
    bool handshaken = false;
    uint64_t connected_at = 0;
    bool status_seen = false;
    uint8_t status_received = 0;
    bool transferring = false;
    uint8_t transfer_byte = 0;
    uint32_t transfer_time = 0;
    uint64_t pulse_at = 0;
    int transfer_bit = 0;
    uint8_t transfer_read = 0;
    uint64_t next_poll = 0;
    uint64_t last_traffic = 0;
    // Machine time in step with the emulator's stamps: the last answer's
    // sync1 stamp, and the machine and host times of that answer.
    bool in_step = false;
    bool stamp_known = false;
    bool transfer_keeps_time = false;
    uint32_t answered_stamp = 0;
    uint64_t answered_at = 0;
    uint64_t answered_host = 0;
    bool stopped = false;
    std::atomic<bool> ended{false};
    std::atomic<bool> connected{false};

    // Shared with the threads that write the data register, under the lock.
    std::mutex lock;
    TcpSocket socket = NO_SOCKET;
    std::string output;
    bool send_failed = false;
    // Also read by the device thread while it decides when to act.
    std::atomic<bool> active{false};
    std::atomic<uint64_t> last_sent_own{0}; // machine time
    uint8_t last_register = 0;
    uint8_t shift = 0;
    int edges = 0;
    bool told_unconnected = false;

    // Only the device thread changes the socket, so it may read it unlocked.
    TcpSocket socket_unlocked() const { return socket; }

    bool may_give_way(uint64_t now) const {
        return socket_unlocked() != NO_SOCKET && !handshaken && listener != NO_SOCKET &&
               now - std::min(now, connected_at) >= HANDSHAKE_GRACE;
    }

    bool connection_waits() const { return tcp_wait(listener, false, 0); }

    void begin_connection(TcpSocket connection, bool handshake_done) {
        {
            std::lock_guard<std::mutex> guard(lock);
            socket = connection;
            output.clear();
            send_failed = false;
            active = false;
            told_unconnected = false;
            if (!handshake_done)
                append_packet(&output, Packet{VERSION, VERSION_MAJOR, VERSION_MINOR, 0, 0});
            append_packet(&output, Packet{STATUS, STATUS_RUNNING, 0, 0, 0});
            flush_locked();
        }
        handshaken = handshake_done;
        connected_at = machine_time();
        peer_closed = false;
        stamp_known = false;
        status_seen = false;
        transferring = false;
        connected = true;
    }

    // Closes the connection; reason (if any) goes to the user.
    void end_connection(const std::string &reason) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (socket != NO_SOCKET) tcp_close(socket);
            socket = NO_SOCKET;
            output.clear();
            edges = 0;
        }
        input.clear();
        transferring = false;
        leave_step();
        ended = true;
        connected = false;
        if (reason.empty()) return;
        say(reason + (listener != NO_SOCKET ? "; waiting for another connection on " + place : ""));
    }

    void accept_connection() {
        TcpSocket connection = tcp_accept(listener);
        if (connection == NO_SOCKET) return;
        say("connected on " + place);
        begin_connection(connection, false);
    }

    // Sends what waits, as far as the socket takes it; false once it fails.
    bool flush_locked() {
        while (!output.empty() && socket != NO_SOCKET && !send_failed) {
            long sent = tcp_send(socket, output.data(), output.size());
            if (sent > 0) {
                output.erase(0, size_t(sent));
                continue;
            }
            if (sent == TCP_NOTHING) break;
            send_failed = true;
        }
        if (output.size() > OUTPUT_LIMIT) send_failed = true;
        return !send_failed;
    }

    void send_packet(const Packet &packet) {
        std::lock_guard<std::mutex> guard(lock);
        append_packet(&output, packet);
        flush_locked();
    }

    // Under the lock: a packet stamped with this side's own time.
    void send_own(const Packet &packet) {
        append_packet(&output, packet);
        last_sent_own = machine_time();
        flush_locked();
    }

    // One clock pulse of the transfer under way: the answer level is read
    // before it, as a Game Boy reads its serial in at each clock.
    void pulse(uint64_t now) {
        transfer_read = uint8_t(transfer_read << 1 | (wire_printer_level() ? 1 : 0));
        wire_clock_pulse((transfer_byte >> (7 - transfer_bit)) & 1);
        if (++transfer_bit < 8) return;
        transferring = false;
        next_poll = 0; // the next packet may be waiting already
        send_packet(Packet{SYNC2, transfer_read, SYNC2_FLAGS, 0, transfer_time});
        answered_stamp = transfer_time;
        stamp_known = true;
        if (!transfer_keeps_time) return leave_step();
        in_step = true;
        answered_at = now;
        answered_host = host_clock_ns();
        machine_time_limit(now + IN_STEP_SLACK);
    }

    // The emulator stamped `stamp`: machine time may run up to the slack
    // past it. Returns the machine time it stands for.
    uint64_t stamped(uint32_t stamp, uint64_t now) {
        if (!in_step || stamped_later(stamp, answered_stamp) == 0) return now;
        uint64_t at = answered_at + stamped_later(stamp, answered_stamp);
        answered_host = host_clock_ns();
        machine_time_limit(std::max(at, now) + IN_STEP_SLACK);
        return at;
    }

    // The emulator has stopped or left: time runs on.
    void leave_step() {
        in_step = false;
        machine_time_limit(NEVER);
    }

    // Reads and handles what came; true when anything did.
    bool serve(uint64_t now) {
        bool failed, backed_up, heartbeat_due;
        {
            std::lock_guard<std::mutex> guard(lock);
            failed = !flush_locked();
            backed_up = output.size() >= OUTPUT_BACKLOG;
            heartbeat_due = active && now - std::min(now, last_sent_own.load()) >= HEARTBEAT;
            if (heartbeat_due && !failed) send_own(Packet{SYNC3, 0, 0, 0, link_time()});
        }
        if (failed) {
            end_connection("the other side stopped taking what is sent");
            return true;
        }
        if (backed_up) return true;
        size_t before = input.size();
        while (!peer_closed && input.size() < INPUT_BACKLOG) {
            char bytes[4096];
            long got = tcp_receive(socket_unlocked(), bytes, sizeof bytes);
            if (got > 0) {
                input.append(bytes, size_t(got));
                continue;
            }
            if (got == TCP_CLOSED) peer_closed = true;
            break;
        }
        bool busy = input.size() != before || heartbeat_due;
        size_t used = 0;
        while (!transferring && socket_unlocked() != NO_SOCKET &&
               input.size() - used >= PACKET_BYTES) {
            Packet packet = read_packet(input.data() + used);
            used += PACKET_BYTES;
            busy = true;
            handle(packet, now);
        }
        input.erase(0, std::min(used, input.size()));
        if (socket_unlocked() == NO_SOCKET) return true;
        if (!handshaken && machine_time() - connected_at > HANDSHAKE_LIMIT) {
            end_connection("no handshake within 10 s");
        } else if (peer_closed && !transferring && input.size() < PACKET_BYTES) {
            end_connection("the other side closed the link");
            busy = true;
        }
        return busy;
    }

    void handle(const Packet &packet, uint64_t now) {
        if (!handshaken || packet.command == VERSION) {
            if (!right_version(packet)) {
                end_connection(
                    packet.command == VERSION
                        ? "the other side speaks link protocol " + version_text(packet) +
                              ", not 1.4"
                        : "the other side did not begin with the link protocol's version");
                return;
            }
            handshaken = true;
            return;
        }
        switch (packet.command) {
        case SYNC1: {
            transfer_keeps_time = !stamp_known || stamped_later(packet.time, answered_stamp) > 0;
            uint64_t at = stamped(packet.time, now);
            transferring = true;
            transfer_byte = packet.b2;
            transfer_time = packet.time;
            transfer_bit = 0;
            transfer_read = 0;
            // A burst goes at once, however the emulator stamps it.
            pulse_at = at > now + IN_STEP_SLACK ? at : now;
            if (now >= pulse_at) pulse(now);
            break;
        }
        case SYNC3: {
            if (packet.b2 == 0) stamped(packet.time, now);
            std::lock_guard<std::mutex> guard(lock);
            if (packet.b2 == 0 && !active) {
                append_packet(&output, Packet{SYNC3, 0, 0, 0, packet.time});
                flush_locked();
            }
            break;
        }
        case STATUS:
            // Answered, although the protocol does not ask for it: the
            // emulator is unstable otherwise. Only a change is answered, so
            // that two sides answering each other come to rest.
            if (!status_seen || packet.b2 != status_received)
                send_packet(Packet{STATUS, STATUS_RUNNING, 0, 0, 0});
            status_seen = true;
            status_received = packet.b2;
            break;
        case WANT_DISCONNECT:
            end_connection("the other side left the link");
            break;
        case SYNC2: // answers to printing, not read
        case JOYPAD:
        default:
            break;
        }
    }
};

bool parse_port(const std::string &text, uint16_t *port) {
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || value < 0 || value > 65535) return false;
    *port = uint16_t(value);
    return true;
}

std::unique_ptr<LinkPeer> open_listening(const std::string &settings, PeerFailure *failure) {
    uint16_t port = DEFAULT_PORT;
    if (settings.size() > 6 && !parse_port(settings.substr(7), &port)) {
        failure->line = "bad port in --link bgb:" + settings;
        return nullptr;
    }
    uint16_t bound = 0;
    std::string reason;
    TcpSocket listener = tcp_listen(DEFAULT_HOST, port, &bound, &reason);
    std::string place = std::string(DEFAULT_HOST) + ":" + std::to_string(bound);
    if (listener == NO_SOCKET) {
        failure->unavailable("cannot listen on " + std::string(DEFAULT_HOST) + ":" +
                             std::to_string(port) + ": " + reason);
        return nullptr;
    }
    say("waiting on " + place + " (in the emulator: Link > Connect)");
    return std::make_unique<BgbLink>(NO_SOCKET, listener, place, "");
}

std::unique_ptr<LinkPeer> open_connecting(const std::string &settings, PeerFailure *failure) {
    std::string host = DEFAULT_HOST;
    uint16_t port = DEFAULT_PORT;
    if (!settings.empty()) {
        size_t colon = settings.rfind(':');
        host = settings.substr(0, colon);
        if (host.empty() ||
            (colon != std::string::npos && !parse_port(settings.substr(colon + 1), &port))) {
            failure->line = "bad address in --link bgb:" + settings + " (HOST:PORT)";
            return nullptr;
        }
    }
    std::string place = host + ":" + std::to_string(port);
    uint64_t deadline = host_clock_ns() + HANDSHAKE_LIMIT;
    std::string reason;
    TcpSocket connection = tcp_connect(host, port, HANDSHAKE_LIMIT, &reason);
    if (connection == NO_SOCKET) {
        failure->unavailable(
            "cannot connect to the emulator at " + place + ": " + reason +
            (reason == "Connection refused" ? " (in the emulator: Link > Listen)" : ""));
        return nullptr;
    }
    std::string sent;
    append_packet(&sent, Packet{VERSION, VERSION_MAJOR, VERSION_MINOR, 0, 0});
    std::string got;
    bool sent_all = tcp_send(connection, sent.data(), sent.size()) == long(sent.size());
    while (sent_all && got.size() < PACKET_BYTES && host_clock_ns() < deadline &&
           tcp_wait(connection, false, deadline - std::min(deadline, host_clock_ns()))) {
        char bytes[256];
        long count = tcp_receive(connection, bytes, sizeof bytes);
        if (count == TCP_CLOSED) break;
        if (count > 0) got.append(bytes, size_t(count));
    }
    if (got.size() < PACKET_BYTES) {
        tcp_close(connection);
        failure->unavailable("no link handshake from the emulator at " + place + " within 10 s");
        return nullptr;
    }
    Packet version = read_packet(got.data());
    if (!right_version(version)) {
        tcp_close(connection);
        failure->unavailable(version.command == VERSION
                                 ? "the emulator at " + place + " speaks link protocol " +
                                       version_text(version) + ", not 1.4"
                                 : "the other side at " + place +
                                       " does not speak the link protocol");
        return nullptr;
    }
    return std::make_unique<BgbLink>(connection, NO_SOCKET, place, got.substr(PACKET_BYTES));
}

std::unique_ptr<LinkPeer> open_bgb(const std::string &settings, bool, PeerFailure *failure) {
    if (settings == "listen" || settings.rfind("listen:", 0) == 0)
        return open_listening(settings, failure);
    return open_connecting(settings, failure);
}

} // namespace

const PeerDriver BGB_DRIVER = {"bgb", false, true, open_bgb};
