// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_wait.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "machine/host/host_clock.h"

// Sleeps and wakes threads through the kernel's futex call on the atomic's own address, which
// needs the atomic to be laid out as a bare 32-bit word. The kernel compares the word with `seen`
// before it sleeps, so a change made just before the call is not missed.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "a futex is a plain 32-bit word");

namespace {

uint32_t *futex_word(const std::atomic<uint32_t> &word) {
    return reinterpret_cast<uint32_t *>(const_cast<std::atomic<uint32_t> *>(&word));
}

} // namespace

void host_wait_while(const std::atomic<uint32_t> &word, uint32_t seen, uint64_t deadline_ns) {
    if (host_clock_ns() >= deadline_ns) return;
    // The deadline is on CLOCK_MONOTONIC, host_clock_ns's clock.
    timespec deadline{time_t(deadline_ns / 1'000'000'000), long(deadline_ns % 1'000'000'000)};
    // The BITSET form takes an absolute deadline, where plain FUTEX_WAIT takes a length of time.
    // The result is dropped, so the caller must look at the word again.
    syscall(SYS_futex, futex_word(word), FUTEX_WAIT_BITSET_PRIVATE, seen, &deadline, nullptr,
            FUTEX_BITSET_MATCH_ANY);
}

void host_wake(std::atomic<uint32_t> &word) {
    syscall(SYS_futex, futex_word(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
