// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/processor_share.h"

#include <pthread.h>
#include <sched.h>

namespace {

// Sets a processor aside by editing thread affinity masks. host_reserve_processor saves the
// calling thread and its mask, then narrows that mask; host_return_processor restores it, even
// when called from another thread, so the opener must still exist then.
pthread_t opener;
cpu_set_t opener_cpus;
bool reserved = false;

} // namespace

int host_reserve_processor() {
    opener = pthread_self();
    if (pthread_getaffinity_np(opener, sizeof opener_cpus, &opener_cpus) != 0 ||
        CPU_COUNT(&opener_cpus) < 2)
        return -1;
    int last = -1;
    // The highest set bit wins: of processors 0, 2 and 5, 5 is returned and 0 and 2 stay with the
    // opener.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &opener_cpus)) last = cpu;
    cpu_set_t others = opener_cpus;
    CPU_CLR(last, &others);
    pthread_setaffinity_np(opener, sizeof others, &others);
    reserved = true;
    return last;
}

void host_run_on_processor(int processor) {
    cpu_set_t own;
    CPU_ZERO(&own);
    CPU_SET(processor, &own);
    pthread_setaffinity_np(pthread_self(), sizeof own, &own);
}

void host_return_processor() {
    if (reserved) pthread_setaffinity_np(opener, sizeof opener_cpus, &opener_cpus);
    reserved = false;
}
