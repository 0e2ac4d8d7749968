// SPDX-License-Identifier: GPL-3.0-or-later
// The command as `cmd /c` gets it, in a console process group of its own
// (Ctrl+Break asks it to end) and a job object (ending the job ends what it
// started too). Anonymous pipes: reads look first at what waits, so they
// never block; the input is written in PIPE_NOWAIT mode.
#include "machine/host/child_process.h"

#include <algorithm>
#include <windows.h>

#include "common/windows_text.h"

namespace {

class WindowsChild : public ChildProcess {
  public:
    WindowsChild(PROCESS_INFORMATION process, HANDLE job, HANDLE to_child, HANDLE from_child)
        : process(process), job(job), to_child(to_child), from_child(from_child) {}
    ~WindowsChild() override {
        close_pipes();
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        CloseHandle(job);
    }

    long read(char *bytes, size_t size) override {
        DWORD waiting = 0;
        if (!PeekNamedPipe(from_child, nullptr, 0, nullptr, &waiting, nullptr)) return CHILD_ENDED;
        if (waiting == 0) return CHILD_NOTHING;
        DWORD got = 0;
        if (!ReadFile(from_child, bytes, DWORD(std::min<size_t>(size, waiting)), &got, nullptr))
            return CHILD_ENDED;
        return long(got);
    }

    bool wait_output(int ms) override {
        // A pipe cannot be waited on: looked at each millisecond.
        for (int waited = 0;; ++waited) {
            DWORD waiting = 0;
            if (!PeekNamedPipe(from_child, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0)
                return true;
            if (waited >= ms) return false;
            Sleep(1);
        }
    }

    long write(const char *bytes, size_t size) override {
        DWORD wrote = 0;
        if (!WriteFile(to_child, bytes, DWORD(size), &wrote, nullptr)) return CHILD_ENDED;
        return wrote == 0 ? CHILD_NOTHING : long(wrote);
    }

    void close_pipes() override {
        if (to_child != nullptr) CloseHandle(to_child);
        if (from_child != nullptr) CloseHandle(from_child);
        to_child = from_child = nullptr;
    }

    bool exited_within(int ms) override {
        return WaitForSingleObject(process.hProcess, DWORD(ms)) == WAIT_OBJECT_0;
    }

    void terminate() override { GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId); }
    void kill() override { TerminateJobObject(job, 1); }

  private:
    PROCESS_INFORMATION process;
    HANDLE job;
    HANDLE to_child, from_child;
};

// A pipe whose one end the child inherits.
bool make_pipe(HANDLE *read_end, HANDLE *write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (!CreatePipe(read_end, write_end, &inherited, 0)) return false;
    SetHandleInformation(child_reads ? *write_end : *read_end, HANDLE_FLAG_INHERIT, 0);
    return true;
}

} // namespace

std::unique_ptr<ChildProcess> child_start(const std::string &command, std::string *error) {
    if (command.find_first_not_of(" \t") == std::string::npos) {
        *error = "no command given";
        return nullptr;
    }
    HANDLE child_input = nullptr, to_child = nullptr, from_child = nullptr, child_output = nullptr;
    if (!make_pipe(&child_input, &to_child, true) ||
        !make_pipe(&from_child, &child_output, false)) {
        *error = windows_error_text(GetLastError());
        for (HANDLE end : {child_input, to_child, from_child, child_output})
            if (end != nullptr) CloseHandle(end);
        return nullptr;
    }
    DWORD no_wait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    SetNamedPipeHandleState(to_child, &no_wait, nullptr, nullptr);
    // The machine's standard error, for the child's lines.
    HANDLE child_error = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                    &child_error, 0, TRUE, DUPLICATE_SAME_ACCESS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = child_error;
    std::wstring line = L"cmd /c " + wide_text(command);
    PROCESS_INFORMATION process{};
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // What the child started ends with PIXOR, as its process group would.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    bool started = job != nullptr && CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                                    CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED,
                                                    nullptr, nullptr, &startup, &process);
    DWORD failure = GetLastError();
    CloseHandle(child_input);
    CloseHandle(child_output);
    if (child_error != nullptr) CloseHandle(child_error);
    if (!started) {
        CloseHandle(to_child);
        CloseHandle(from_child);
        if (job != nullptr) CloseHandle(job);
        *error = windows_error_text(failure);
        return nullptr;
    }
    // In the job before it runs, so that nothing it starts escapes it.
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    return std::make_unique<WindowsChild>(process, job, to_child, from_child);
}
