// SPDX-License-Identifier: GPL-3.0-or-later
// Runs of the pixor-album command in the test's directory, and the PNG files
// it writes as Pillow reads them.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/state.h"
#include "store/album.h"
#include "tests/support/program_run.h"

#ifndef PIXOR_ALBUM_BINARY
#define PIXOR_ALBUM_BINARY ""
#endif

struct AlbumRun {
    int status = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

// pixor-album ARGUMENTS (a shell word list), with environment settings before it.
inline AlbumRun run_album(const std::string &arguments, const std::string &environment = "") {
    AlbumRun run;
    run.status = run_command(environment + " " + PIXOR_ALBUM_BINARY + " " + arguments +
                             " >album-out.txt 2>album-errors.txt </dev/null");
    run.output = text_of(read_file("album-out.txt"));
    run.errors = text_of(read_file("album-errors.txt"));
    return run;
}

// Writes NAME.png from NAME.indices (colour indices 0-3, 160 a line) by
// Pillow, in one of its modes; the four indices are the printer's greys.
inline const char MAKE_PNG[] = R"(
import sys
from PIL import Image
name, mode, lines = sys.argv[1], sys.argv[2], int(sys.argv[3])
indices = open(name + '.indices', 'rb').read()
grey = [255, 170, 85, 0]
width = len(indices) // lines
levels = bytes(grey[i] for i in indices)
image = Image.frombytes('L', (width, lines), levels)
options = {}
if mode == 'RGB':
    image = image.convert('RGB')
elif mode == 'RGBA':
    image = image.convert('RGBA')
elif mode == 'LA':
    # Index 0 as transparent black: transparency is paper.
    alpha = Image.frombytes('L', (width, lines), bytes(0 if i == 0 else 255 for i in indices))
    image = Image.merge('LA', (Image.frombytes('L', (width, lines), bytes(0 if i == 0 else grey[i] for i in indices)), alpha))
elif mode == 'P':
    image = Image.frombytes('P', (width, lines), indices)
    image.putpalette([g for level in grey for g in (level, level, level)])
    options['bits'] = 2
elif mode == 'I;16':
    image = Image.frombytes('I;16', (width, lines), b''.join((257 * level).to_bytes(2, 'little') for level in levels))
elif mode == '1':
    image = image.convert('1')
image.save(name + '.png', **options)
)";

inline void make_png(const std::string &name, const std::string &mode,
                     const std::vector<uint8_t> &indices, int lines) {
    write_file("make_png.py", bytes_of(MAKE_PNG));
    write_file(name + ".indices", indices);
    std::string output;
    ASSERT_EQ(run_command(system_python() + " make_png.py " + name + " '" + mode + "' " +
                              std::to_string(lines) + " 2>&1",
                          &output),
              0)
        << output;
}

inline int line_count(const std::string &text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Every file of the directory but the runs' own output, with its bytes (a
// directory's name with none).
inline std::map<std::string, std::vector<uint8_t>> directory_files() {
    std::map<std::string, std::vector<uint8_t>> files;
    DIR *directory = opendir(".");
    while (dirent *entry = readdir(directory)) {
        std::string name = entry->d_name;
        struct stat info;
        bool is_directory = stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (name != "." && name != ".." && name.rfind("album-", 0) != 0)
            files[name] = is_directory ? std::vector<uint8_t>() : read_file(name);
    }
    closedir(directory);
    return files;
}

// A refusal: the arguments, the exit status and what its one line says.
struct Refusal {
    const char *arguments;
    int status;
    const char *says;
};

// Runs the refusal and checks its one line, in the usual form.
inline void expect_refusal(const Refusal &refusal) {
    SCOPED_TRACE(refusal.arguments);
    AlbumRun run = run_album(refusal.arguments);
    EXPECT_EQ(run.status, refusal.status);
    EXPECT_EQ(line_count(run.errors), 1) << run.errors;
    EXPECT_EQ(run.errors.rfind("pixor-album: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(refusal.says), std::string::npos) << run.errors;
}

// A PNG as Pillow reads it, with its header's bit depth and colour type.
struct PngRead {
    std::string mode;
    int width = 0, height = 0, bit_depth = 0, colour_type = -1;
    std::vector<int> palette;    // red, green, blue of each entry
    std::vector<uint8_t> pixels; // Pillow's bytes: one index a pixel for "P"
    std::map<std::string, std::string> text;
};

inline std::vector<PngRead> read_pngs(const std::vector<std::string> &files) {
    const std::string script = R"(
import sys
from PIL import Image
for path in sys.argv[1:]:
    image = Image.open(path)
    image.load()
    open(path + '.pixels', 'wb').write(image.tobytes())
    palette = image.getpalette() or []
    text = ';'.join(k + '=' + v for k, v in image.text.items())
    print(image.mode, image.size[0], image.size[1], len(palette), *palette)
    print(text)
)";
    write_file("pngs.py", bytes_of(script));
    std::string command = system_python() + " pngs.py";
    for (const std::string &file : files) command += " '" + file + "'";
    std::string output;
    EXPECT_EQ(run_command(command + " 2>&1", &output), 0) << output;
    std::istringstream lines(output);
    std::vector<PngRead> pngs(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        PngRead &png = pngs[i];
        std::string line;
        std::getline(lines, line);
        std::istringstream fields(line);
        size_t entries = 0;
        fields >> png.mode >> png.width >> png.height >> entries;
        png.palette.resize(entries);
        for (int &value : png.palette) fields >> value;
        std::getline(lines, line);
        std::istringstream pairs(line);
        for (std::string pair; std::getline(pairs, pair, ';');)
            if (size_t equals = pair.find('='); equals != std::string::npos)
                png.text[pair.substr(0, equals)] = pair.substr(equals + 1);
        png.pixels = read_file(files[i] + ".pixels");
        std::vector<uint8_t> bytes = read_file(files[i]);
        if (bytes.size() > 25) {
            png.bit_depth = bytes[24];
            png.colour_type = bytes[25];
        }
    }
    return pngs;
}

// The colour of every pixel of a picture's tiles, line by line, 160 a line.
inline std::vector<uint8_t> tile_pixels(const std::vector<uint8_t> &tiles, int lines) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < 160; ++x) pixels.push_back(uint8_t(tile_pixel(tiles, x, y)));
    return pixels;
}

// Slot's picture, as SAVE leaves it: its file and its album entry.
inline void save_slot(int slot, const std::vector<uint8_t> &tiles, int size) {
    std::memcpy(outdata, tiles.data(), tiles.size());
    picture_size = int16_t(size);
    set_album_entry(int16_t(slot), uint16_t(size));
    save_picture(int16_t(slot));
    save_album();
}
