#include "machine/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/console.h"

static void report(const FileReplacement *file, const char *what, int error) {
    console_error("pixor: cannot %s %s: %s\n", what, file->name, std::strerror(error));
}

bool replace_begin(FileReplacement *file, const char *name, const char *mode) {
    file->stream = nullptr;
    std::snprintf(file->name, sizeof file->name, "%s", name);
    if (std::strlen(name) >= sizeof file->name) {
        report(file, "create", ENAMETOOLONG);
        return false;
    }
    // The temporary file lies in the same directory, so the rename stays
    // within one file system.
    const char *slash = std::strrchr(name, '/');
    int directory_length = slash == nullptr ? 0 : int(slash - name + 1);
    std::snprintf(file->temp_name, sizeof file->temp_name, "%.*s.%s.XXXXXX", directory_length, name,
                  name + directory_length);
    int descriptor = mkstemp(file->temp_name);
    if (descriptor < 0) {
        report(file, "create", errno);
        return false;
    }
    // mkstemp makes the file private; a replaced file gets the usual mode.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    file->stream = fdopen(descriptor, mode);
    if (file->stream == nullptr) {
        report(file, "create", errno);
        close(descriptor);
        unlink(file->temp_name);
        return false;
    }
    return true;
}

bool replace_commit(FileReplacement *file) {
    int error = 0;
    if (std::ferror(file->stream)) error = EIO;
    if (std::fflush(file->stream) != 0 && error == 0) error = errno;
    if (error == 0 && fsync(fileno(file->stream)) != 0) error = errno;
    if (std::fclose(file->stream) != 0 && error == 0) error = errno;
    file->stream = nullptr;
    if (error == 0 && std::rename(file->temp_name, file->name) != 0) error = errno;
    if (error != 0) {
        report(file, "write", error);
        unlink(file->temp_name);
        return false;
    }
    // The rename itself reaches the disk with the directory.
    char directory_name[sizeof file->name];
    const char *slash = std::strrchr(file->name, '/');
    std::snprintf(directory_name, sizeof directory_name, "%.*s",
                  slash == nullptr ? 1 : int(slash - file->name + 1),
                  slash == nullptr ? "." : file->name);
    int directory = open(directory_name, O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

void replace_abandon(FileReplacement *file) {
    if (file->stream != nullptr) std::fclose(file->stream);
    file->stream = nullptr;
    unlink(file->temp_name);
}
