// SPDX-License-Identifier: GPL-3.0-or-later
// The host's processors as tests and benchmarks see them: the CPU time a
// process has used, and other work that keeps processors busy meanwhile.
#pragma once

#include <sys/types.h>
#include <vector>

// CPU time, user and system, of every thread of this process so far.
double process_cpu_seconds();
// The same for the calling thread alone.
double thread_cpu_seconds();

// Busy processes, one a processor, at normal priority, as a user's other
// work: they spin until the load is destroyed (or this process ends).
class CpuLoad {
  public:
    explicit CpuLoad(int processes);
    ~CpuLoad();
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;
    // Every processor but one, the one this process gets in any case.
    static int every_other_processor();
    int processes() const { return int(children.size()); }

  private:
    std::vector<pid_t> children;
};
