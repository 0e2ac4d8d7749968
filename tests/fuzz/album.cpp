// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the album loader and to every slot's picture load.
// The input is "ALBUM.DAT", the picture file "GBPIC000.DAT" and, when its
// first byte is odd, the fallback "GBPIC999.DAT" too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/state.h"
#include "store/album.h"

static const char *const INPUT_FILES[] = {"ALBUM.DAT", "GBPIC000.DAT", "GBPIC999.DAT"};
constexpr uint8_t UNTOUCHED = 0xA5;
static uint8_t untouched[OUTDATA_SIZE];

// The fuzzer's own paths (corpus, crash files) are relative to where it was
// started, so each run goes into the private directory and back out.
static char private_path[] = "/tmp/pixor-fuzz-album-XXXXXX";
static int private_directory = -1;
static int start_directory = -1;

static void remove_private_directory() {
    if (fchdir(private_directory) == 0)
        for (const char *name : INPUT_FILES) unlink(name);
    if (fchdir(start_directory) == 0) rmdir(private_path);
}

static bool make_private_directory() {
    if (mkdtemp(private_path) == nullptr) return false;
    private_directory = open(private_path, O_RDONLY | O_DIRECTORY);
    start_directory = open(".", O_RDONLY | O_DIRECTORY);
    std::atexit(remove_private_directory);
    std::memset(untouched, UNTOUCHED, sizeof untouched);
    return private_directory >= 0 && start_directory >= 0 && allocate_buffers();
}

// While an input runs the private directory is the current one, where the
// fuzzer would drop its crash files: unless told otherwise, they go to the
// starting directory.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static std::string prefix = "-artifact_prefix=";
    static std::vector<char *> arguments;
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], prefix.c_str(), prefix.size()) == 0) return 0;
    char start[4096];
    if (getcwd(start, sizeof start) == nullptr) return 0;
    prefix += std::string(start) + "/";
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(prefix.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

static void write_input(const char *name, const uint8_t *data, size_t size) {
    FILE *file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = make_private_directory();
    if (!ready || fchdir(private_directory) != 0) std::abort();

    write_input(INPUT_FILES[0], data, size);
    write_input(INPUT_FILES[1], data, size);
    if (size > 0 && (data[0] & 1) != 0)
        write_input(INPUT_FILES[2], data, size);
    else
        unlink(INPUT_FILES[2]);

    std::memset(album, 0, sizeof album);
    if (!load_album()) std::abort();
    for (int16_t slot = 0; slot < ALBUM_SLOTS; ++slot) {
        std::memset(outdata, UNTOUCHED, OUTDATA_SIZE);
        picture_size = -7;
        bool loaded = load_picture(slot);
        if (!loaded && picture_size != -7) std::abort();
        if (loaded && (picture_size < 0 || picture_size > OUTDATA_SIZE)) std::abort();
        // Nothing past the whole tiles of the picture (or of nothing) is written.
        int read = loaded ? (picture_size + TILE_BYTES - 1) / TILE_BYTES * TILE_BYTES : 0;
        if (std::memcmp(outdata + read, untouched, size_t(OUTDATA_SIZE - read)) != 0) std::abort();
    }
    if (fchdir(start_directory) != 0) std::abort();
    return 0;
}
