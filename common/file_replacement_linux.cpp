// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_replacement.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/data_directories.h"
#include "common/file_replacement_parts.h"
#include "common/file_system.h"

// A FIFO or device that is full: true once it takes more (or fails), false
// when it has taken nothing for CLOSING_READER_MS of a closing run.
static bool wait_for_reader(int descriptor) {
    for (int closing_ms = 0; closing_ms < CLOSING_READER_MS;) {
        pollfd ready{descriptor, POLLOUT, 0};
        if (poll(&ready, 1, 10) != 0) return true;
        if (run_is_closing()) closing_ms += 10;
    }
    return false;
}

// The stream writes through here, so that a failed write keeps its reason.
static ssize_t write_descriptor(void *cookie, const char *data, size_t size) {
    FileReplacement *file = static_cast<FileReplacement *>(cookie);
    if (file->error != 0) return -1; // the rest is dropped
    size_t done = 0;
    while (done < size) {
        ssize_t wrote = write(file->descriptor, data + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno == EAGAIN && wait_for_reader(file->descriptor)) continue;
        if (wrote <= 0) {
            if (file->error == 0) file->error = wrote < 0 ? errno : EIO;
            return -1;
        }
        done += size_t(wrote);
    }
    return ssize_t(size);
}

static int close_descriptor(void *cookie) {
    FileReplacement *file = static_cast<FileReplacement *>(cookie);
    int closed = close(file->descriptor);
    file->descriptor = -1;
    return closed;
}

static bool open_stream(FileReplacement *file, const char *mode) {
    cookie_io_functions_t functions = {nullptr, write_descriptor, nullptr, close_descriptor};
    file->stream = fopencookie(file, mode, functions);
    return file->stream != nullptr;
}

// A FIFO or a device, opened as it is; a FIFO nobody reads is an error, not
// a wait. It is written without blocking (wait_for_reader), and a reader
// that leaves is a write error, not the end of the process.
static bool begin_in_place(FileReplacement *file, const char *mode) {
    file->in_place = true;
    std::signal(SIGPIPE, SIG_IGN);
    file->descriptor = open(file->name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file->descriptor < 0) {
        set_failure(file, "write", errno);
        return false;
    }
    if (open_stream(file, mode)) return true;
    set_failure(file, "write", errno);
    close(file->descriptor);
    return false;
}

bool file_replace_begin(FileReplacement *file, const char *name, const char *mode) {
    // A file beyond the size limit is a write error, as on a full disk, not
    // the end of the process.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!start_replacement(file, name)) return false;
    // "-", as the user's options name standard output: written into as it is.
    if (std::strcmp(name, "-") == 0) {
        file->in_place = true;
        file->descriptor = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (file->descriptor >= 0 && open_stream(file, mode)) return true;
        set_failure(file, "write", errno);
        if (file->descriptor >= 0) close(file->descriptor);
        return false;
    }
    struct stat old;
    bool exists = stat(name, &old) == 0;
    if (exists && (S_ISFIFO(old.st_mode) || S_ISCHR(old.st_mode)))
        return begin_in_place(file, mode);
    if (exists && S_ISDIR(old.st_mode)) {
        set_failure(file, "write", EISDIR);
        return false;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        set_failure_text(file, "write", "not a regular file");
        return false;
    }
    // Even root leaves a file alone that has no write permission at all.
    if (exists && ((old.st_mode & 0222) == 0 || access(name, W_OK) != 0)) {
        set_failure_text(file, "write", "the file is read-only");
        return false;
    }
    // The temporary file lies in the same directory, so the rename stays
    // within one file system.
    name_temp_file(file, file_name_start(name));
    file->descriptor = mkstemp(file->temp_name);
    if (file->descriptor < 0) {
        set_failure(file, "create", errno);
        return false;
    }
    // mkstemp makes the file private; a replaced file keeps its mode (and
    // its owner, where that is allowed), a new one gets the usual mode.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(file->descriptor, exists ? old.st_mode & 07777 : 0666 & ~mask);
    if (exists && fchown(file->descriptor, old.st_uid, old.st_gid) != 0) {
        // Not the owner's to give: the file becomes the user's own.
    }
    if (!open_stream(file, mode)) {
        set_failure(file, "create", errno);
        close(file->descriptor);
        unlink(file->temp_name);
        return false;
    }
    return true;
}

bool file_replace_commit(FileReplacement *file) {
    int error = 0;
    if (std::fflush(file->stream) != 0 || std::ferror(file->stream))
        error = file->error != 0 ? file->error : EIO;
    if (error == 0 && !file->in_place && fsync(file->descriptor) != 0) error = errno;
    if (std::fclose(file->stream) != 0 && error == 0)
        error = file->error != 0 ? file->error : errno;
    file->stream = nullptr;
    if (file->in_place) {
        if (error != 0) set_failure(file, "write", error);
        return error == 0;
    }
    if (error == 0 && std::rename(file->temp_name, file->name) != 0) error = errno;
    if (error != 0) {
        set_failure(file, "write", error);
        unlink(file->temp_name);
        return false;
    }
    // The rename itself reaches the disk with the directory.
    int directory = open(directory_of(file->name).c_str(), O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

void file_replace_abandon(FileReplacement *file) {
    if (file->stream != nullptr) std::fclose(file->stream);
    file->stream = nullptr;
    if (!file->in_place) unlink(file->temp_name);
}

FILE *open_regular_file(const char *name, bool through_links) {
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (through_links ? 0 : O_NOFOLLOW);
    int descriptor = open(name, flags);
    // A bare name missing here is looked for in the data directories, as
    // a DOS search path would; only "not found" searches on.
    if (descriptor < 0 && errno == ENOENT && std::strchr(name, '/') == nullptr)
        for (const std::string &directory : data_directories()) {
            descriptor = open((directory + "/" + name).c_str(), flags);
            if (descriptor >= 0 || errno != ENOENT) break;
        }
    if (descriptor < 0) return nullptr;
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        errno = EINVAL;
        return nullptr;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    FILE *file = fdopen(descriptor, "rb");
    if (file == nullptr) close(descriptor);
    return file;
}

FileStamp file_stamp(const char *name) {
    struct stat info;
    if (lstat(name, &info) != 0) return FileStamp{};
    return FileStamp{info.st_dev, info.st_ino, info.st_size,
                     info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
                     info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec};
}

static bool matches_any(const char *const *patterns, const std::string &name) {
    for (; *patterns != nullptr; ++patterns)
        if (fnmatch(*patterns, name.c_str(), 0) == 0) return true;
    return false;
}

void file_replace_remove_leftovers(const char *const *patterns) {
    // One pass over the directory: reading it is most of what this costs.
    DIR *directory = opendir(".");
    if (directory == nullptr) return;
    while (const dirent *entry = readdir(directory)) {
        std::string name = replaced_name(entry->d_name);
        struct stat info;
        if (name.empty() || !matches_any(patterns, name) || lstat(entry->d_name, &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        unlink(entry->d_name);
    }
    closedir(directory);
}

void file_remove_staged(const char *pattern, bool (*kept)(const char *name)) {
    DIR *directory = opendir(".");
    if (directory == nullptr) return;
    while (const dirent *entry = readdir(directory)) {
        struct stat info;
        if (fnmatch(pattern, entry->d_name, 0) != 0 || kept(entry->d_name) ||
            lstat(entry->d_name, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        unlink(entry->d_name);
    }
    closedir(directory);
}
