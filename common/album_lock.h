// SPDX-License-Identifier: GPL-3.0-or-later
// The album's lock: one program at a time changes an album. An advisory
// lock (flock; LockFileEx on Windows) on a hidden file beside the album's
// index, ".ALBUM.DAT.lock" beside "ALBUM.DAT": a lock on the index itself
// would not survive the rename that replaces it. Only programs that take the lock wait for it;
// the system lets go of it when its holder ends, however it ends. The lock
// file stays (removing it would let two writers lock two different files).
#pragma once

#include <string>

// How long a writer waits while another program changes the album.
constexpr int ALBUM_LOCK_WAIT_MS = 10'000;
// Between two tries while another program holds the lock: short beside the
// writes it waits for, long beside a try.
constexpr int ALBUM_LOCK_RETRY_MS = 5;

enum AlbumLockResult { ALBUM_LOCK_TAKEN, ALBUM_LOCK_BUSY, ALBUM_LOCK_UNAVAILABLE };

// The lock file of the album whose index is index_path.
std::string album_lock_path(const char *index_path);
// Takes the lock of the album whose index is index_path, waiting up to
// wait_ms while another program holds it; TAKEN sets *descriptor, for
// release_album_lock. UNAVAILABLE when no lock can be had there at all (a
// directory that cannot be written, a file system without locks, something
// else under the lock file's name): the writer then goes on without one,
// as before there was a lock, rather than never write again.
AlbumLockResult take_album_lock(const char *index_path, int wait_ms, int *descriptor);
void release_album_lock(int descriptor);
