// SPDX-License-Identifier: GPL-3.0-or-later
// What the album's lock adds to an import, against the PNG decode that
// every import makes: the lock taken and let go with all it does under it
// (the leftovers looked for, the index read again) on a full album of 40
// slots, and a 160 x 144 photo (8-bit RGB) read as import reads it, each
// pixel to its nearest shade. Beside them, the lock file's flock alone
// (flock_us) and the import's writes under the lock (store_us: two picture
// files and the index twice, each synced). Medians of every sample, in
// microseconds, and the lock's over the decode's.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "album/tool.h"
#include "app/state.h"
#include "common/album_lock.h"
#include "store/album.h"

namespace {

using Clock = std::chrono::steady_clock;

double median_us(std::vector<double> samples) {
    std::nth_element(samples.begin(), samples.begin() + long(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

double since_us(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void lock_against_decode(benchmark::State &state) {
    char directory[] = "/tmp/pixor-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0 || !allocate_buffers()) {
        state.SkipWithError("no directory to work in");
        return;
    }
    Picture picture;
    picture.lines = 144;
    for (int i = 0; i < PICTURE_WIDTH * picture.lines; ++i)
        picture.shades.push_back(uint8_t((i / 3 + i / PICTURE_WIDTH) % SHADES));
    // A photo to import: 8-bit RGB, every pixel its own colour.
    std::vector<uint8_t> rgb(size_t(PICTURE_WIDTH) * size_t(picture.lines) * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 2654435761u >> 13);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = PICTURE_WIDTH;
    image.height = unsigned(picture.lines);
    image.format = PNG_FORMAT_RGB;
    std::string reason = "cannot write in.png";
    bool ready = png_image_write_to_file(&image, "in.png", 0, rgb.data(), 0, nullptr) != 0;
    for (int slot = 0; slot < ALBUM_SLOTS && ready; ++slot) {
        AlbumChange change;
        ready = change.begin(&reason) && store_picture(slot, picture, &reason);
    }
    std::vector<double> lock, flock_only, decode, store;
    for (auto _ : state) {
        if (!ready) break;
        Clock::time_point start = Clock::now();
        Picture shades;
        ready = read_png_picture("in.png", Dither::none, &shades, &reason);
        decode.push_back(since_us(start));
        start = Clock::now();
        int descriptor = -1;
        ready = ready && take_album_lock("ALBUM.DAT", 0, &descriptor) == ALBUM_LOCK_TAKEN;
        if (ready) release_album_lock(descriptor);
        flock_only.push_back(since_us(start));
        start = Clock::now();
        double taking;
        {
            AlbumChange change;
            ready = ready && change.begin(&reason);
            taking = since_us(start);
            Clock::time_point stored = Clock::now();
            ready = ready && store_picture(int(lock.size()) % ALBUM_SLOTS, picture, &reason);
            store.push_back(since_us(stored));
            start = Clock::now();
        }
        lock.push_back(taking + since_us(start));
    }
    release_buffers();
    std::system((std::string("rm -rf ") + directory).c_str());
    if (!ready) {
        state.SkipWithError(reason.c_str());
        return;
    }
    state.counters["lock_us"] = median_us(lock);
    state.counters["flock_us"] = median_us(flock_only);
    state.counters["decode_us"] = median_us(decode);
    state.counters["store_us"] = median_us(store);
    state.counters["ratio"] = median_us(lock) / median_us(decode);
}

} // namespace

BENCHMARK(lock_against_decode)->Iterations(500)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
