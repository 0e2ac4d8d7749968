// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <cstdint>

#include "tests/support/host_load.h"

namespace {

double seconds(FILETIME kernel, FILETIME user) {
    // A FILETIME is a 64-bit count in two halves: high 1 and low 0 make 4294967296 ticks, about
    // 429.5 seconds.
    auto ticks = [](FILETIME t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return double(ticks(kernel) + ticks(user)) / 1e7; // 100 ns ticks
}

// The busy processes' job: Windows kills them when its last handle closes,
// which at the latest is when this process ends, however it ends.
HANDLE load_job() {
    // Made on the first call and shared by every CpuLoad; no code here closes the handle, so it
    // lasts as long as the process.
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made != nullptr)
            SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                    sizeof limits);
        return made;
    }();
    return job;
}

} // namespace

double process_cpu_seconds() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    return seconds(kernel, user);
}

double thread_cpu_seconds() {
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    return seconds(kernel, user);
}

// Each busy process is a command interpreter in an endless loop.
CpuLoad::CpuLoad(int processes) {
    HANDLE job = load_job();
    for (int i = 0; i < processes; ++i) {
        // A step of 0 never reaches the end value, so the loop runs on. CreateProcessW may write
        // to its command line, hence a local array and not a pointer to the literal.
        wchar_t command[] = L"cmd.exe /d /q /c for /l %i in (0,0,1) do @rem";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &process))
            continue;
        if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
        // Only the id outlives this loop, as both handles are closed below; the destructor opens
        // the process again by it.
        children.push_back(pid_t(process.dwProcessId));
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

CpuLoad::~CpuLoad() {
    for (pid_t child : children) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(child));
        if (process == nullptr) continue;
        TerminateProcess(process, 1);
        // TerminateProcess only starts the ending; the wait makes sure the process no longer takes
        // processor time once the load is destroyed.
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    }
}

int CpuLoad::every_other_processor() {
    DWORD online = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    // The count is unsigned and 0 on failure, where subtracting first would wrap: 8 gives 7, 1 and
    // 0 give 0.
    return online > 1 ? int(online - 1) : 0;
}
