// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/png_file.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

#include "common/file_replacement.h"

namespace {

// Both the buffer in write_png_file and the snprintf calls that fill it through a bare pointer
// rely on this one size.
constexpr int REASON_SIZE = 256;

// libpng requires that an error handler never return. This one cuts the message to fit the
// caller's buffer, then jumps to the setjmp in encode.
void png_failed(png_structp png, png_const_charp message) {
    char *reason = static_cast<char *>(png_get_error_ptr(png));
    std::snprintf(reason, REASON_SIZE, "%s", message);
    std::longjmp(png_jmpbuf(png), 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void png_warned(png_structp, png_const_charp) {}

// Returns nullptr for a good image, else the fault. The order matters: the pixel loop relies on
// the sizes, rows and palette tested before it.
const char *check(const PngImage &image) {
    if (image.width <= 0 || image.height <= 0) return "an image without pixels";
    if (image.rows == nullptr) return "no rows";
    if (image.kind != PngKind::indexed) return image.bit_depth == 8 ? nullptr : "not 8 bits deep";
    int depth = image.bit_depth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
        return "an index depth not 1, 2, 4, 8";
    // At depth 2 the palette may hold 1 to 1 << 2 = 4 colours.
    if (image.palette == nullptr || image.palette_size < 1 || image.palette_size > 1 << depth)
        return "a palette that does not fit the depth";
    // With 3 colours at depth 2, index 3 fits the bits but names no colour, so the depth test
    // alone is not enough.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.rows[y][x] >= image.palette_size) return "an index outside the palette";
    return nullptr;
}

// Only plain locals here: libpng leaves by longjmp on an error.
bool encode(FILE *stream, const PngImage &image, const png_color *palette, png_text *texts,
            char *reason) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, png_failed, png_warned);
    if (png == nullptr) {
        std::snprintf(reason, REASON_SIZE, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 on the first pass; a later libpng error lands here again with 1, the reason
    // already written by png_failed. Both ways out free the structs.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (info == nullptr) std::snprintf(reason, REASON_SIZE, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    int type = image.kind == PngKind::grey  ? PNG_COLOR_TYPE_GRAY
               : image.kind == PngKind::rgb ? PNG_COLOR_TYPE_RGB
                                            : PNG_COLOR_TYPE_PALETTE;
    png_init_io(png, stream);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.bit_depth,
                 type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.kind == PngKind::indexed) png_set_PLTE(png, info, palette, image.palette_size);
    if (image.text_count > 0) png_set_text(png, info, texts, image.text_count);
    if (image.pixels_per_metre > 0)
        png_set_pHYs(png, info, png_uint_32(image.pixels_per_metre),
                     png_uint_32(image.pixels_per_metre), PNG_RESOLUTION_METER);
    // Writes the header chunks, so palette, texts and resolution have to be set before it.
    png_write_info(png, info);
    // One index a byte in the rows: libpng packs them to the depth.
    if (image.bit_depth < 8) png_set_packing(png);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.rows[y]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Checks the image before the file is touched, then begins the replacement, encodes into its
// stream, and commits or abandons it. The vectors live here and not in encode, where a longjmp
// would skip their destructors.
bool write_png_file(const char *name, const PngImage &image, std::string *reason) {
    if (const char *fault = check(image)) {
        *reason = std::string("cannot write ") + name + ": " + fault;
        return false;
    }
    std::vector<png_color> palette(size_t(image.kind == PngKind::indexed ? image.palette_size : 0));
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {image.palette[i][0], image.palette[i][1], image.palette[i][2]};
    std::vector<png_text> texts(size_t(image.text_count > 0 ? image.text_count : 0));
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i] = png_text();
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        // png_text wants non-const pointers; the strings are borrowed, not copied here, so the
        // caller's must last through encode.
        texts[i].key = const_cast<char *>(image.texts[i].key);
        texts[i].text = const_cast<char *>(image.texts[i].text);
    }
    FileReplacement file;
    if (!file_replace_begin(&file, name, "wb")) {
        *reason = file.failure;
        return false;
    }
    char png_reason[REASON_SIZE] = "";
    if (!encode(file.stream, image, palette.data(), texts.data(), png_reason)) {
        file_replace_abandon(&file);
        *reason = std::string("cannot write ") + name + ": PNG: " + png_reason;
        return false;
    }
    if (!file_replace_commit(&file)) {
        *reason = file.failure;
        return false;
    }
    return true;
}
