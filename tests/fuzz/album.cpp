// Feeds arbitrary bytes to the album loader and to every slot's picture load.
// The input is "ALBUM.DAT", the picture file "GBPIC000.DAT" and, when its
// first byte is odd, the fallback "GBPIC999.DAT" too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/state.h"
#include "store/album.h"

#include <fcntl.h>

// The fuzzer's own paths (corpus, crash files) are relative to where it was
// started, so each run goes into the private directory and back out.
static int private_directory = -1;
static int start_directory = -1;

static bool make_private_directory() {
    char pattern[] = "/tmp/pixor-fuzz-album-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    private_directory = open(pattern, O_RDONLY | O_DIRECTORY);
    start_directory = open(".", O_RDONLY | O_DIRECTORY);
    return private_directory >= 0 && start_directory >= 0 && allocate_buffers();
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

    write_input("ALBUM.DAT", data, size);
    write_input("GBPIC000.DAT", data, size);
    if (size > 0 && (data[0] & 1) != 0)
        write_input("GBPIC999.DAT", data, size);
    else
        unlink("GBPIC999.DAT");

    std::memset(album, 0, sizeof album);
    if (!load_album()) std::abort();
    for (int16_t slot = 0; slot < ALBUM_SLOTS; ++slot) {
        picture_size = -7;
        bool loaded = load_picture(slot);
        if (loaded && (picture_size < 0 || picture_size > OUTDATA_SIZE)) std::abort();
        if (!loaded && picture_size != -7) std::abort();
    }
    if (fchdir(start_directory) != 0) std::abort();
    return 0;
}
