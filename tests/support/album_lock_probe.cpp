// SPDX-License-Identifier: GPL-3.0-or-later
// Another program on the album: takes the album's lock, says "held", keeps
// it for the milliseconds given, and fails (status 1) if "ALBUM.DAT"
// changed meanwhile, which only a writer that ignored the lock could do.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "common/album_lock.h"

namespace {

std::string album_index() {
    std::ifstream in("ALBUM.DAT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main(int argc, char **argv) {
    int lock = -1;
    if (argc != 2 || take_album_lock("ALBUM.DAT", 0, &lock) != ALBUM_LOCK_TAKEN) return 2;
    std::string before = album_index();
    std::puts("held");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[1])));
    bool unchanged = album_index() == before;
    release_album_lock(lock);
    if (!unchanged) std::puts("ALBUM.DAT changed under the lock");
    return unchanged ? 0 : 1;
}
