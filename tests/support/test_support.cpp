// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "app/state.h"

namespace fs = std::filesystem;

void ProgramTest::SetUp() {
    previous_directory = fs::current_path().string();
    // mkdtemp's way, in the standard library's words: a new name until one
    // is free.
    std::random_device random;
    std::error_code error;
    fs::path made;
    for (int tries = 0; tries < 100 && made.empty(); ++tries) {
        fs::path candidate = fs::temp_directory_path() / ("pixor-test-" + std::to_string(random()));
        // create_directory returns false both when the name is already taken and when creation
        // fails, so either leads to another try; after 100 of them made is still empty and the
        // assertion below stops the set-up.
        if (fs::create_directory(candidate, error)) made = candidate;
    }
    ASSERT_FALSE(made.empty()) << "no test directory in " << fs::temp_directory_path();
    directory = made.string();
    fs::current_path(made);
    ASSERT_TRUE(allocate_buffers());
}

void ProgramTest::TearDown() {
    release_buffers();
    // Leaves the test directory before deleting it, since some systems refuse to remove a
    // process's current directory.
    fs::current_path(previous_directory);
    std::error_code error;
    // The overload with an error code does not throw, and a failed removal goes unreported.
    fs::remove_all(directory, error);
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector, the same as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

bool file_exists(const std::string &path) {
    std::error_code error;
    return fs::exists(path, error);
}
