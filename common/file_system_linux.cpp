// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_system.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Asks the kernel through POSIX calls and turns the errno of a failed one into the enum values and
// error texts callers see. stat follows links, so a link counts as what it points to, and a
// dangling one as missing.
PathStatus path_status(const std::string &path) {
    PathStatus status;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        status.kind = errno == ENOENT ? PathKind::missing : PathKind::unknown;
        status.error = std::strerror(errno);
    } else if (S_ISREG(info.st_mode)) {
        status.kind = PathKind::file;
        status.size = info.st_size;
    } else {
        status.kind = S_ISDIR(info.st_mode) ? PathKind::directory : PathKind::other;
    }
    return status;
}

size_t file_name_start(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// "/a/b.png" has its name at 3 and gives "/a"; "/b.png" has it at 1 and keeps the slash, since
// cutting it would leave nothing.
std::string directory_of(const std::string &path) {
    size_t start = file_name_start(path);
    return start == 0 ? "." : start == 1 ? "/" : path.substr(0, start - 1);
}

bool enter_directory(const std::string &path, std::string *error) {
    if (chdir(path.c_str()) == 0) return true;
    *error = std::strerror(errno);
    return false;
}

MadeDirectory make_directory(const std::string &path, std::string *error) {
    // The umask narrows 0777. EEXIST comes for anything of that name, a plain file too.
    if (mkdir(path.c_str(), 0777) == 0) return MadeDirectory::made;
    *error = std::strerror(errno);
    return errno == EEXIST   ? MadeDirectory::exists
           : errno == ENOENT ? MadeDirectory::no_parent
                             : MadeDirectory::failed;
}

bool may_write_file(const std::string &directory, const std::string &path, std::string *error) {
    // A missing file passes once the directory is writable. path is looked up as given, not joined
    // to directory.
    if (access(directory.c_str(), W_OK) == 0 &&
        (access(path.c_str(), F_OK) != 0 || access(path.c_str(), W_OK) == 0))
        return true;
    *error = std::strerror(errno);
    return false;
}

bool is_terminal(FILE *stream) {
    return isatty(fileno(stream)) != 0;
}
