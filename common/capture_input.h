// SPDX-License-Identifier: GPL-3.0-or-later
// What a capture is read from when it is no serial device: a file, a FIFO
// or a pipe, or standard input ("-"). A file is read through; a FIFO's or
// a pipe's writer may pause, so that a reader may look before it reads.
// Nothing is printed: a failure is handed back in the system's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What CaptureInput::read found.
constexpr long CAPTURE_INPUT_FAILED = -1;
// A pipe's writer said nothing yet, or a signal came first.
constexpr long CAPTURE_INPUT_NOTHING_YET = -2;

class CaptureInput {
  public:
    CaptureInput() = default;
    CaptureInput(const CaptureInput &) = delete;
    CaptureInput &operator=(const CaptureInput &) = delete;
    ~CaptureInput() { close(); }
    // Opens path, "-" for standard input. With never_block, a read of a
    // pipe that has nothing waits for nothing (CAPTURE_INPUT_NOTHING_YET).
    bool open(const std::string &path, bool never_block, std::string *error);
    bool is_open() const { return handle != -1; }
    // A regular file: it ends, and it may be read again from its start.
    bool regular() const { return is_regular; }
    // Waits up to timeout_ms until a read would find bytes or the end.
    bool wait(int timeout_ms) const;
    // The bytes read, 0 at the end, or CAPTURE_INPUT_NOTHING_YET, or
    // CAPTURE_INPUT_FAILED with the reason in *error.
    long read(char *buffer, size_t size, std::string *error);
    bool rewind();
    void close();

  private:
    intptr_t handle = -1; // a descriptor, a HANDLE
    bool is_regular = false;
    bool is_pipe = false;
    bool never_block = false;
    bool owned = true; // not standard input's own
};
