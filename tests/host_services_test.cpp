// SPDX-License-Identifier: GPL-3.0-or-later
// The host's services that each OS gives in its own way, over the real
// system: sockets on loopback both ways, a child's pipes and its end, a
// file replaced while it is open for reading, the album lock between two
// holders, and the wait on a word.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/album_lock.h"
#include "common/file_replacement.h"
#include "machine/host/child_process.h"
#include "machine/host/host_clock.h"
#include "machine/host/host_wait.h"
#include "machine/host/tcp_socket.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint64_t SECOND_NS = 1'000'000'000;

// What the socket gives within a second, up to `size` bytes.
std::string receive_some(TcpSocket socket, size_t size) {
    std::string got;
    uint64_t deadline = host_clock_ns() + SECOND_NS;
    while (got.size() < size && host_clock_ns() < deadline) {
        if (!tcp_wait(socket, false, deadline - std::min(deadline, host_clock_ns()))) break;
        char bytes[256];
        long count = tcp_receive(socket, bytes, std::min(sizeof bytes, size - got.size()));
        if (count == TCP_CLOSED) break;
        if (count > 0) got.append(bytes, size_t(count));
    }
    return got;
}

// The helper's command line as this OS's child_start takes it.
std::string helper_command(const std::string &argument) {
    std::string path = PIXOR_CHILD_ECHO;
#ifdef _WIN32
    // cmd reads a slash as a switch.
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path + (argument.empty() ? "" : " " + argument);
}

std::string child_output(ChildProcess &child, size_t size) {
    std::string got;
    for (int looks = 0; got.size() < size && looks < 100; ++looks) {
        child.wait_output(20);
        char bytes[64];
        long count = child.read(bytes, sizeof bytes);
        if (count == CHILD_ENDED) break;
        if (count > 0) got.append(bytes, size_t(count));
    }
    return got;
}

std::string replace_with(const char *name, const std::string &text) {
    FileReplacement file;
    if (!file_replace_begin(&file, name, "wb")) return file.failure;
    std::fputs(text.c_str(), file.stream);
    return file_replace_commit(&file) ? "" : file.failure;
}

std::string read_stream(FILE *stream) {
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) text += char(c);
    return text;
}

} // namespace

// A connection made on loopback carries bytes each way, says when nothing
// waits, and reads the end once the other side stops sending; the socket
// given for a connection waiting is the one connected.
TEST(TcpSocketTest, LoopbackCarriesBytesBothWaysAndTheEnd) {
    std::string error;
    uint16_t port = 0;
    TcpSocket listener = tcp_listen("127.0.0.1", 0, &port, &error);
    ASSERT_NE(listener, NO_SOCKET) << error;
    ASSERT_NE(port, 0);
    EXPECT_EQ(tcp_accept(listener), NO_SOCKET);
    TcpSocket client = tcp_connect("127.0.0.1", port, SECOND_NS, &error);
    ASSERT_NE(client, NO_SOCKET) << error;
    ASSERT_TRUE(tcp_wait(listener, false, SECOND_NS));
    TcpSocket server = tcp_accept(listener);
    ASSERT_NE(server, NO_SOCKET);

    char nothing[8];
    EXPECT_EQ(tcp_receive(server, nothing, sizeof nothing), TCP_NOTHING);
    EXPECT_EQ(tcp_send(client, "ping", 4), 4);
    EXPECT_EQ(receive_some(server, 4), "ping");
    EXPECT_EQ(tcp_send(server, "pong!", 5), 5);
    EXPECT_EQ(receive_some(client, 5), "pong!");

    tcp_shutdown_sending(client);
    ASSERT_TRUE(tcp_wait(server, false, SECOND_NS));
    EXPECT_EQ(tcp_receive(server, nothing, sizeof nothing), TCP_CLOSED);
    // The other way still carries.
    EXPECT_EQ(tcp_send(server, "late", 4), 4);
    EXPECT_EQ(receive_some(client, 4), "late");
    for (TcpSocket socket : {client, server, listener}) tcp_close(socket);
}

// Nobody on the port: "Connection refused", in the words both builds use.
TEST(TcpSocketTest, ARefusedConnectionSaysSo) {
    std::string error;
    uint16_t port = 0;
    TcpSocket listener = tcp_listen("127.0.0.1", 0, &port, &error);
    ASSERT_NE(listener, NO_SOCKET) << error;
    tcp_close(listener);
    EXPECT_EQ(tcp_connect("127.0.0.1", port, SECOND_NS, &error), NO_SOCKET);
    EXPECT_EQ(error, "Connection refused");
}

// The child gets what is written and its output comes back; with its input
// closed it ends by itself.
TEST(ChildProcessTest, PipesCarryBothWaysAndTheChildEndsWithItsInput) {
    std::string error;
    std::unique_ptr<ChildProcess> child = child_start(helper_command(""), &error);
    ASSERT_TRUE(child) << error;
    EXPECT_EQ(child->write("0110.", 5), 5);
    EXPECT_EQ(child_output(*child, 5), "0110.");
    child->close_pipes();
    EXPECT_TRUE(child->exited_within(5000));
}

// A child that reads nothing fills its pipe: writes then take nothing
// instead of blocking. One that ignores the polite end is killed.
TEST(ChildProcessTest, AFullPipeNeverBlocksAndAStubbornChildIsKilled) {
    std::string error;
    std::unique_ptr<ChildProcess> child = child_start(helper_command("stubborn"), &error);
    ASSERT_TRUE(child) << error;
    ASSERT_EQ(child_output(*child, 4), "deaf");
    const std::string chunk(4096, '1');
    long wrote = 0;
    for (int chunks = 0; chunks < 4096 && wrote != CHILD_NOTHING; ++chunks)
        wrote = child->write(chunk.data(), chunk.size());
    EXPECT_EQ(wrote, CHILD_NOTHING);
    EXPECT_FALSE(child->wait_output(0));
    char byte;
    EXPECT_EQ(child->read(&byte, 1), CHILD_NOTHING);
    EXPECT_FALSE(child->exited_within(0));
    child->terminate();
    EXPECT_FALSE(child->exited_within(300));
    child->kill();
    EXPECT_TRUE(child->exited_within(5000));
}

class HostFilesTest : public ProgramTest {};

// A file is replaced whole while a reader has it open: the reader reads
// the version it opened to its end, the next reader gets the new one.
// (Windows replaces it at once where the reader allowed deletion, as ours
// do; Wine only once the reader lets go, which the writer waits for.)
TEST_F(HostFilesTest, AFileOpenForReadingIsReplacedWhole) {
    ASSERT_EQ(replace_with("ALBUM.DAT", "old"), "");
    FILE *reader = open_regular_file("ALBUM.DAT", false);
    ASSERT_NE(reader, nullptr);
    std::string first_read;
    std::thread reading([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first_read = read_stream(reader);
        std::fclose(reader);
    });
    EXPECT_EQ(replace_with("ALBUM.DAT", "new"), "");
    reading.join();
    EXPECT_EQ(first_read, "old");
    FILE *next = open_regular_file("ALBUM.DAT", false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(read_stream(next), "new");
    std::fclose(next);
}

// Two holders of one album's lock take turns: the second is told the album
// is busy until the first lets go.
TEST_F(HostFilesTest, TheAlbumLockKeepsASecondHolderOut) {
    int first = -1, second = -1;
    ASSERT_EQ(take_album_lock("ALBUM.DAT", 0, &first), ALBUM_LOCK_TAKEN);
    EXPECT_EQ(take_album_lock("ALBUM.DAT", 50, &second), ALBUM_LOCK_BUSY);
    std::thread letting_go([first] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release_album_lock(first);
    });
    EXPECT_EQ(take_album_lock("ALBUM.DAT", 5000, &second), ALBUM_LOCK_TAKEN);
    letting_go.join();
    release_album_lock(second);
    EXPECT_TRUE(file_exists(".ALBUM.DAT.lock"));
}

// A thread asleep on a word wakes when another changes it, long before its
// deadline.
TEST(HostWaitTest, AWakeEndsTheSleepBeforeTheDeadline) {
    std::atomic<uint32_t> word{0};
    uint64_t deadline = host_clock_ns() + 20 * SECOND_NS;
    std::thread waker([&word] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        word.store(1);
        host_wake(word);
    });
    while (word.load() == 0 && host_clock_ns() < deadline) host_wait_while(word, 0, deadline);
    waker.join();
    EXPECT_EQ(word.load(), 1u);
    EXPECT_LT(host_clock_ns(), deadline - 10 * SECOND_NS);
}
