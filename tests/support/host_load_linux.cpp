// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/host_load.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

double process_cpu_seconds() {
    return cpu_seconds(RUSAGE_SELF);
}

double thread_cpu_seconds() {
    return cpu_seconds(RUSAGE_THREAD);
}

CpuLoad::CpuLoad(int processes) {
    for (int i = 0; i < processes; ++i) {
        pid_t child = fork();
        if (child == 0) {
            // Only async-signal-safe calls in a fork of a threaded process.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The death signal covers only a parent that ends after the prctl; a child already
            // handed to process 1 leaves here.
            if (getppid() == 1) _exit(0);
            volatile unsigned long spins = 0;
            for (;;) spins = spins + 1;
        }
        // A failed fork gives -1, which must not be kept: kill with -1 signals every process this
        // user may signal. processes() then counts fewer than asked for.
        if (child > 0) children.push_back(child);
    }
}

CpuLoad::~CpuLoad() {
    // All are killed before the first wait, so none spins on while another is reaped; waitpid then
    // clears the zombies.
    for (pid_t child : children) kill(child, SIGKILL);
    for (pid_t child : children) waitpid(child, nullptr, 0);
}

int CpuLoad::every_other_processor() {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 1 ? int(online - 1) : 0;
}
