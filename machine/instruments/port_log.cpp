// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/instruments/port_log.h"

#include <atomic>
#include <mutex>

#include "machine/files.h"

namespace {

// Guards the file, the open flag and the current run. The write count is atomic instead, so
// port_writes reads it without the lock.
std::mutex lock;
FileReplacement file;
bool open = false;
uint8_t run_value = 0;
uint64_t run_length = 0;
std::atomic<uint64_t> writes{0};

// Runs with the lock held and the log open. Writes of 8, 8, 12 give "8 2" when the 12 arrives; a
// length of 0 prints nothing.
void end_run() {
    if (run_length != 0)
        std::fprintf(file.stream, "%u %llu\n", unsigned(run_value),
                     static_cast<unsigned long long>(run_length));
    run_length = 0;
}

} // namespace

void port_log_open(const std::string &path) {
    std::lock_guard<std::mutex> guard(lock);
    if (open) replace_abandon(&file);
    open = false;
    run_length = 0;
    writes = 0;
    if (!path.empty()) open = replace_begin(&file, path.c_str(), "w");
}

void port_log_write(uint8_t value) {
    // Counted before the open check, so writes count without a log too.
    writes.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(lock);
    if (!open) return;
    if (run_length != 0 && value != run_value) end_run();
    run_value = value;
    ++run_length;
}

void port_log_close() {
    std::lock_guard<std::mutex> guard(lock);
    if (!open) return;
    // No differing value follows the last run, so it is written here, before the commit.
    end_run();
    open = false;
    replace_commit(&file);
}

PortAttachment *port_log_attachment() {
    struct Listener : PortAttachment {
        void data_written(uint8_t value) override { port_log_write(value); }
    };
    static Listener listener;
    return &listener;
}

uint64_t port_writes() {
    return writes.load();
}
