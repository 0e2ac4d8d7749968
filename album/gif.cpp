// SPDX-License-Identifier: GPL-3.0-or-later
// pixor-album gif: slots as the frames of an animated GIF.
#include <algorithm>
#include <cstdio>
#include <gif_lib.h>

#include "album/tool.h"
#include "app/state.h"
#include "common/counted.h"
#include "common/file_replacement.h"

namespace {

constexpr long DEFAULT_DELAY_MS = 500;
// A frame's delay is a 16-bit count of GIF's 10 ms units.
constexpr long MAX_DELAY_MS = 65535L * 10;
constexpr long MAX_LOOP = 65535;
// The pixels of all frames together: what the encoder goes through (some
// seconds' work) and about what the file may reach, whatever is repeated.
constexpr long long MAX_ANIMATION_PIXELS = 1LL << 30;

int write_to_stream(GifFileType *gif, const GifByteType *bytes, int count) {
    FILE *stream = static_cast<FILE *>(gif->UserData);
    return int(std::fwrite(bytes, 1, size_t(count), stream));
}

// The loop count, as the application extension that animations carry.
bool put_loop(GifFileType *gif, long loop) {
    const GifByteType name[] = "NETSCAPE2.0";
    const GifByteType count[3] = {1, GifByteType(loop & 0xFF), GifByteType(loop >> 8)};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, name) == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, count) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

// One frame of width x height: the picture at the top, paper below it.
bool put_frame(GifFileType *gif, const Picture &picture, int scale, const Look &look, int height,
               int delay) {
    GraphicsControlBlock control = {DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    int width = picture.width * scale;
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_OK)
        return false;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    LookLines lines(picture, scale, look);
    for (int y = 0; y < height; ++y) {
        lines.line(y, line.data());
        if (EGifPutLine(gif, line.data(), width) != GIF_OK) return false;
    }
    return true;
}

// The animation into the open stream, a frame for each of the slots'
// pictures, frames of the given lines; false with giflib's reason.
bool encode(FILE *stream, const std::vector<int> &frames, const std::vector<Picture> &pictures,
            int lines, const Palette &palette, int scale, const Look &look, int delay, long loop,
            std::string *reason) {
    int error = 0;
    GifFileType *gif = EGifOpen(stream, write_to_stream, &error);
    if (gif == nullptr) {
        *reason = GifErrorString(error);
        return false;
    }
    std::vector<GifColorType> colours;
    for (const auto &colour : look_colours(palette, look))
        colours.push_back({colour[0], colour[1], colour[2]});
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.data());
    int bits = look.print ? 8 : 2;
    EGifSetGifVersion(gif, true);
    bool ok =
        map != nullptr &&
        EGifPutScreenDesc(gif, PICTURE_WIDTH * scale, lines * scale, bits, 0, map) == GIF_OK &&
        put_loop(gif, loop);
    for (size_t n = 0; ok && n < frames.size(); ++n)
        ok = put_frame(gif, pictures[size_t(frames[n])], scale, look, lines * scale, delay);
    if (!ok) *reason = GifErrorString(gif->Error);
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK && ok) {
        *reason = GifErrorString(error);
        ok = false;
    }
    return ok;
}

} // namespace

int command_gif(const Arguments &arguments) {
    std::vector<int> slots;
    bool all;
    if (!parse_slots("gif", arguments.words, true, &slots, &all)) return EXIT_USAGE;
    int scale, status = EXIT_USAGE;
    long delay_ms = DEFAULT_DELAY_MS, loop = 0;
    Palette palette;
    std::string path;
    if (!scale_option("gif", arguments, &scale) ||
        !number_option("gif", arguments, "delay", 0, MAX_DELAY_MS, &delay_ms) ||
        !number_option("gif", arguments, "loop", 0, MAX_LOOP, &loop) ||
        !palette_option("gif", arguments, &palette, &status) ||
        !output_file_option("gif", arguments, &path, &status))
        return status;
    Look look;
    if (!look_option("gif", arguments, &palette, &scale, &look)) return EXIT_USAGE;
    if (!read_album_slots("gif", all, &slots)) return EXIT_FAILED;

    std::vector<Picture> pictures;
    status = read_slot_pictures("gif", slots, "skipped", &pictures) ? EXIT_DONE : EXIT_FAILED;
    // The slots that gave a picture, a frame each time they are named.
    std::vector<int> frames;
    int lines = 0;
    for (int slot : slots)
        if (pictures[size_t(slot)].lines != 0) {
            frames.push_back(slot);
            lines = std::max(lines, pictures[size_t(slot)].lines);
        }
    if (frames.empty()) return nothing_written("gif", all);
    long long frame_count = static_cast<long long>(frames.size());
    if (1LL * PICTURE_WIDTH * scale * lines * scale * frame_count > MAX_ANIMATION_PIXELS) {
        tool_error("gif: %s of %d x %d are more pixels than an animation may hold (%lld in all "
                   "its frames): fewer frames or a smaller --scale",
                   counted(frame_count, "frame").c_str(), PICTURE_WIDTH * scale, lines * scale,
                   MAX_ANIMATION_PIXELS);
        return EXIT_FAILED;
    }

    // GIF counts delays in 10 ms units.
    int delay = int((delay_ms + 5) / 10);
    std::string reason;
    FileReplacement file;
    if (!file_replace_begin(&file, path.c_str(), "wb")) {
        tool_error("gif: %s", file.failure);
        return EXIT_FAILED;
    }
    if (!encode(file.stream, frames, pictures, lines, palette, scale, look, delay, loop, &reason)) {
        file_replace_abandon(&file);
        tool_error("gif: cannot write %s: GIF: %s", path.c_str(), reason.c_str());
        return EXIT_FAILED;
    }
    if (!file_replace_commit(&file)) {
        tool_error("gif: %s", file.failure);
        return EXIT_FAILED;
    }
    tool_note("%s: %s, %d x %d", path.c_str(), counted(frame_count, "frame").c_str(),
              PICTURE_WIDTH * scale, lines * scale);
    return status;
}
