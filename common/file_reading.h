// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file the user named, from its start and never past a bound: a
// FIFO, a terminal or /dev/zero may never end, and a regular file may be as
// large as its disk. Nothing is printed: a failure is handed back in words.
#pragma once

#include <cstddef>
#include <string>

// The path by which standard input opens here ("-" on a command line).
extern const char STANDARD_INPUT_PATH[];

class BoundedFile {
  public:
    BoundedFile() = default;
    BoundedFile(const BoundedFile &) = delete;
    BoundedFile &operator=(const BoundedFile &) = delete;
    ~BoundedFile();
    // Opens path to read at most limit bytes of it. False with the reason
    // (the system's words, or "it is a directory").
    bool open(const std::string &path, size_t limit, std::string *error);
    // Reads on until *bytes holds count bytes or the file ends. False with
    // the reason when a read fails, or "it holds more than LIMIT bytes" once
    // it does (a regular file at once by its size): at most one byte past
    // the limit is read.
    bool read_to(size_t count, std::string *bytes, std::string *error);

  private:
    // Reads what there is: the bytes, 0 at the end, -1 with the reason.
    long read_some(char *buffer, size_t size, std::string *error);
    int descriptor = -1;
    size_t limit = 0;
    long long regular_size = -1; // a regular file's size, -1 for any other
};

// The whole file into *bytes, as BoundedFile reads it.
bool read_user_file(const std::string &path, size_t limit, std::string *bytes, std::string *error);
