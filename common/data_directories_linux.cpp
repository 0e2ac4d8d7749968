// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/data_directories.h"
#include "common/data_directories_parts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the path back unchanged when it cannot be resolved, for instance because it does not
// exist, so the caller has a string to compare either way.
std::string real_path(const std::string &path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

} // namespace

std::vector<std::string> data_search_list() {
    char executable[PATH_MAX];
    // readlink writes no terminating null, so the string below is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return {};
    std::string directory(executable, size_t(length));
    directory.erase(directory.rfind('/'));
    // The kernel reports the executable's path with links resolved; the build path is resolved
    // too, or a link within it would make equal directories compare as different.
    if (directory == real_path(PIXOR_BUILD_TREE)) return {PIXOR_SOURCE_DATA};
    // "../share/pixor" from /usr/bin is /usr/share/pixor, said as such.
    std::string relative = PIXOR_DATA_FROM_BINARIES;
    // The slash test keeps erase from being handed npos, which would throw. From /bin, one step
    // leaves an empty directory and the result is /share/pixor.
    while (relative.rfind("../", 0) == 0 && directory.rfind('/') != std::string::npos) {
        directory.erase(directory.rfind('/'));
        relative.erase(0, 3);
    }
    return {directory + "/" + relative};
}

bool data_path_exists(const std::string &path) {
    struct stat info;
    // lstat succeeds for a dangling link and for a directory too, so either counts as present.
    return lstat(path.c_str(), &info) == 0;
}

std::string data_current_directory() {
    char here[PATH_MAX];
    return getcwd(here, sizeof here) != nullptr ? here : "";
}

namespace {

// mkdir -p: each missing parent, then the directory.
bool make_directories(const std::string &path, std::string *error) {
    // The search starts at 1 to pass over the root slash, since mkdir fails on an empty part. For
    // /home/u/x the parts are /home, /home/u and, once find returns npos, the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

} // namespace

const char USER_ALBUM_PLACE[] = "~/.local/share/pixor";

const char USER_ALBUM_HELP[] =
    "  --user-album in the user's album directory ($XDG_DATA_HOME/pixor,\n"
    "  ~/.local/share/pixor), made when missing.\n";

bool make_user_album_directory(std::string *directory, std::string *error) {
    const char *data_home = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    // As XDG's base directories have it: a relative XDG_DATA_HOME is ignored.
    if (data_home != nullptr && data_home[0] == '/') {
        *directory = std::string(data_home) + "/pixor";
    } else if (home != nullptr && home[0] == '/') {
        *directory = std::string(home) + "/.local/share/pixor";
    } else {
        *error = "--user-album: neither XDG_DATA_HOME nor HOME is set";
        return false;
    }
    // The path is already in *directory here, so it stays set even when making it fails.
    return make_directories(*directory, error);
}
