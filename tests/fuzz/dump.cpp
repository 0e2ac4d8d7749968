// Fuzzes the link dump: the input is the received stream, its size the count.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/state.h"
#include "link/dump.h"

namespace {

char fuzz_directory[] = "/tmp/pixor-fuzz-dump-XXXXXX";

void remove_fuzz_directory() {
    unlink("Data.out");
    rmdir(fuzz_directory);
}

// Once per process: a private current directory for "Data.out", and the buffers.
bool prepare() {
    if (mkdtemp(fuzz_directory) == nullptr || chdir(fuzz_directory) != 0) abort();
    std::atexit(remove_fuzz_directory);
    if (!allocate_buffers()) abort();
    std::memset(outdata, 0x5A, OUTDATA_SIZE);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool prepared = prepare();
    (void)prepared;
    size_t stored = size < size_t(INDATA_SIZE) ? size : size_t(INDATA_SIZE);
    if (stored > 0) std::memcpy(indata, data, stored);
    std::memset(indata + stored, 0, size_t(INDATA_SIZE) - stored);
    stream_length = uint16_t(size > 0xFFFF ? 0xFFFF : size);

    dump_stream(stream_length);

    // One line per dumped byte, each beginning with the byte and its bits.
    FILE *file = std::fopen("Data.out", "r");
    if (file == nullptr) abort();
    size_t expected_lines = stream_length < INDATA_SIZE ? stream_length : size_t(INDATA_SIZE);
    size_t lines = 0;
    char line[128];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strchr(line, '\n') == nullptr || lines >= expected_lines) abort();
        char start[16];
        char bits[9];
        format_bits(indata[lines], bits);
        bits[8] = '\0';
        std::snprintf(start, sizeof start, "%03i %s ", indata[lines], bits);
        if (std::strncmp(line, start, std::strlen(start)) != 0) abort();
        ++lines;
    }
    std::fclose(file);
    if (lines != expected_lines) abort();
    return 0;
}
