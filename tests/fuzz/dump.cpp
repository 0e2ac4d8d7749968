// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the link dump: the input is the received stream, its size the count.
// Every line must keep the dump's grammar, whatever the bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "app/state.h"
#include "link/dump.h"

namespace {

char fuzz_directory[] = "/tmp/pixor-fuzz-dump-XXXXXX";
int home_directory = -1;

void remove_fuzz_directory() {
    std::string path = std::string(fuzz_directory) + "/Data.out";
    unlink(path.c_str());
    rmdir(fuzz_directory);
}

// Once per process: a private directory for "Data.out", and the buffers. The
// fuzzer's own paths (corpus, artifacts) are relative to the starting
// directory, so the dump goes there only for the length of one input.
bool prepare() {
    home_directory = open(".", O_RDONLY | O_DIRECTORY);
    if (home_directory < 0 || mkdtemp(fuzz_directory) == nullptr) abort();
    std::atexit(remove_fuzz_directory);
    if (!allocate_buffers()) abort();
    for (int i = 0; i < OUTDATA_SIZE; ++i) outdata[i] = uint8_t(i % 251);
    return true;
}

// Reads a decimal number of at least three digits at *text and moves past it.
long take_number(const char **text) {
    const char *start = *text;
    char *end = nullptr;
    long value = std::strtol(start, &end, 10);
    if (end - start < 3 || *start < '0' || *start > '9') abort();
    *text = end;
    return value;
}

void take(const char **text, const char *expected) {
    size_t length = std::strlen(expected);
    if (std::strncmp(*text, expected, length) != 0) abort();
    *text += length;
}

bool starts_with(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool prepared = prepare();
    (void)prepared;
    size_t stored = size < size_t(INDATA_SIZE) ? size : size_t(INDATA_SIZE);
    if (stored > 0) std::memcpy(indata, data, stored);
    std::memset(indata + stored, 0, size_t(INDATA_SIZE) - stored);
    stream_length = uint16_t(size > 0xFFFF ? 0xFFFF : size);

    if (chdir(fuzz_directory) != 0) abort();
    dump_stream(stream_length);
    FILE *file = std::fopen("Data.out", "r");
    if (file == nullptr || fchdir(home_directory) != 0) abort();
    size_t expected_lines = stream_length < INDATA_SIZE ? stream_length : size_t(INDATA_SIZE);
    size_t lines = 0;
    long expected_position = 1;
    long sum = 0;
    bool have_sum = false;
    char line[128];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strchr(line, '\n') == nullptr || lines >= expected_lines) abort();
        uint8_t v = indata[lines];
        char start[16];
        char bits[9];
        format_bits(v, bits);
        bits[8] = '\0';
        std::snprintf(start, sizeof start, "%03i %s ", v, bits);
        const char *text = line;
        take(&text, start);
        // Positions run 1, 2, 3, ... and start again after each separator.
        if (take_number(&text) != expected_position) abort();
        take(&text, " ");
        if (take_number(&text) != outdata[lines]) abort();
        if (starts_with(text, "<<<< ")) {
            // Each sum is the one before it plus this byte, in 16 bits.
            char *end = nullptr;
            long shown = std::strtol(text + 5, &end, 10);
            if (end == text + 5) abort();
            text = end;
            if (shown != ((have_sum ? sum : 0) + v) % 65536) abort();
            sum = shown;
            have_sum = true;
        }
        if (starts_with(text, " (OUT-")) {
            text += 6;
            long note = take_number(&text);
            if (note != 129 && note != 8 && note != 6 && note != 231) abort();
            take(&text, ") ");
        }
        if (starts_with(text, "------------------\n")) {
            text += 19;
            expected_position = 1;
        } else {
            take(&text, "\n");
            ++expected_position;
        }
        if (*text != '\0') abort();
        ++lines;
    }
    std::fclose(file);
    if (lines != expected_lines) abort();
    return 0;
}
