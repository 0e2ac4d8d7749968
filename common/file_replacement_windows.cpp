// SPDX-License-Identifier: GPL-3.0-or-later
// Windows refuses to replace a file while another handle has it open,
// unless that handle allowed its deletion: every reader here opens with
// FILE_SHARE_DELETE, and a writer retries for a short while, for the
// programs that do not (an editor, a virus scanner). A FIFO or a device is
// written as it is, its reader setting the pace.
#include "common/file_replacement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shlwapi.h>

#include "common/data_directories.h"
#include "common/file_replacement_parts.h"
#include "common/windows_text.h"

namespace {

// How long a writer retries while another program holds the old file
// open without allowing its deletion.
constexpr DWORD REPLACE_RETRY_MS = 2000;
constexpr DWORD REPLACE_RETRY_STEP_MS = 20;

// The file's bytes are the program's, as on Linux: no text mode's CR LF.
std::string binary_mode(const char *mode) {
    // "wt" becomes "wb" and "w+b" stays "w+b": dropping both letters first keeps the b from
    // appearing twice.
    std::string binary;
    for (const char *c = mode; *c != '\0'; ++c)
        if (*c != 'b' && *c != 't') binary += *c;
    return binary + "b";
}

bool open_stream(FileReplacement *file, const char *mode) {
    // From here on the stream owns the descriptor, and fclose closes both. When this fails the
    // descriptor is still the caller's to close.
    file->stream = _fdopen(file->descriptor, binary_mode(mode).c_str());
    return file->stream != nullptr;
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Both separators count, as Windows accepts either and a path may mix them. Null means a bare
// name.
const char *last_separator(const char *name) {
    const char *found = nullptr;
    for (const char *c = name; *c != '\0'; ++c)
        if (is_separator(*c)) found = c;
    return found;
}

void set_windows_failure(FileReplacement *file, const char *what, DWORD code) {
    set_failure_text(file, what, windows_error_text(code).c_str());
}

// The codes a move may get while another program holds the file. A refusal for lack of rights
// gives ERROR_ACCESS_DENIED too, so it is also retried until the time is up.
bool sharing_refused(DWORD code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
           code == ERROR_LOCK_VIOLATION;
}

} // namespace

// Sorts the name into standard output, a device or pipe, or a regular or new file, and only the
// last gets a temporary file. On each failure path what was opened is closed again, so the caller
// has nothing to commit or abandon after false.
bool file_replace_begin(FileReplacement *file, const char *name, const char *mode) {
    if (!start_replacement(file, name)) return false;
    if (std::strcmp(name, "-") == 0) {
        file->in_place = true;
        // What the program has already printed sits in stdout's own buffer; it has to go out
        // before the new stream writes to the same place.
        std::fflush(stdout);
        // Closing the stream at commit then closes this copy, and the program's stdout stays open.
        file->descriptor = _dup(_fileno(stdout));
        if (file->descriptor >= 0) _setmode(file->descriptor, _O_BINARY);
        if (file->descriptor >= 0 && open_stream(file, mode)) return true;
        // The reason is taken from errno before _close, which may change it.
        set_failure(file, "write", errno);
        if (file->descriptor >= 0) _close(file->descriptor);
        return false;
    }
    std::wstring wide_name = wide_text(name);
    struct _stat64 old;
    // For a name that is not there, the checks of kind and of the read-only attribute are passed
    // over and a new file is made.
    bool exists = _wstat64(wide_name.c_str(), &old) == 0;
    if (exists && ((old.st_mode & _S_IFMT) == _S_IFCHR || (old.st_mode & _S_IFMT) == _S_IFIFO)) {
        file->in_place = true;
        file->descriptor = _wopen(wide_name.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        if (file->descriptor >= 0 && open_stream(file, mode)) return true;
        set_failure(file, "write", errno);
        if (file->descriptor >= 0) _close(file->descriptor);
        return false;
    }
    if (exists && (old.st_mode & _S_IFMT) == _S_IFDIR) {
        set_failure(file, "write", EISDIR);
        return false;
    }
    if (exists && (old.st_mode & _S_IFMT) != _S_IFREG) {
        set_failure_text(file, "write", "not a regular file");
        return false;
    }
    DWORD attributes = GetFileAttributesW(wide_name.c_str());
    if (exists && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        set_failure_text(file, "write", "the file is read-only");
        return false;
    }
    // The temporary file lies in the same directory, so the move stays on
    // one volume.
    const char *separator = last_separator(name);
    // The separator belongs to the directory part: "maps\a.txt" gives 5, a bare name 0.
    int directory_length = separator == nullptr ? 0 : int(separator - name + 1);
    name_temp_file(file, size_t(directory_length));
    // The X's are overwritten in temp_name itself, which names the real file from now on for
    // commit and abandon.
    file->descriptor = mkstemp(file->temp_name);
    if (file->descriptor < 0) {
        set_failure(file, "create", errno);
        return false;
    }
    if (!open_stream(file, mode)) {
        set_failure(file, "create", errno);
        // Closed before it is removed, since Windows does not delete a file that the C runtime
        // still holds open.
        _close(file->descriptor);
        _unlink(file->temp_name);
        return false;
    }
    return true;
}

bool file_replace_commit(FileReplacement *file) {
    int error = 0;
    // Cleared so that an errno left by some earlier call is not reported as the reason; a failure
    // that sets none becomes EIO.
    errno = 0;
    // ferror also tells of a write that failed earlier, while the caller was still filling the
    // stream, even if this flush succeeds.
    if (std::fflush(file->stream) != 0 || std::ferror(file->stream)) error = errno ? errno : EIO;
    // Only bytes that have left the stream's buffer can be forced to disk, so this follows the
    // flush. A pipe or device has no contents to sync.
    if (error == 0 && !file->in_place && _commit(file->descriptor) != 0) error = errno;
    // The stream is closed even after an error, and before the move, which the open temporary file
    // would hinder. The first error found is the one kept.
    if (std::fclose(file->stream) != 0 && error == 0) error = errno ? errno : EIO;
    file->stream = nullptr;
    // Written directly: there is no temporary file to move or remove.
    if (file->in_place) {
        if (error != 0) set_failure(file, "write", error);
        return error == 0;
    }
    if (error != 0) {
        set_failure(file, "write", error);
        _unlink(file->temp_name);
        return false;
    }
    std::wstring from = wide_text(file->temp_name), to = wide_text(file->name);
    // The time counted is that of the sleeps alone: tries come at 0, 20, 40 and so on up to 2000,
    // so a file that stays held is tried 101 times before the failure is reported.
    for (DWORD waited = 0;; waited += REPLACE_RETRY_STEP_MS) {
        // Write-through makes the call return only once the move has reached the disk.
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        DWORD code = GetLastError();
        // An error that waiting cannot cure, such as a missing directory, ends the loop at the
        // first try.
        if (!sharing_refused(code) || waited >= REPLACE_RETRY_MS) {
            set_windows_failure(file, "write", code);
            DeleteFileW(from.c_str());
            return false;
        }
        Sleep(REPLACE_RETRY_STEP_MS);
    }
}

// The stream is closed first, as the open file could not be deleted. What is still buffered goes
// to the temporary file and vanishes with it.
void file_replace_abandon(FileReplacement *file) {
    if (file->stream != nullptr) std::fclose(file->stream);
    file->stream = nullptr;
    if (!file->in_place) _unlink(file->temp_name);
}

FILE *open_regular_file(const char *name, bool through_links) {
    // With the reparse flag a link is opened itself instead of its target, and the attribute check
    // below then turns it away. Without the flag the attributes are those of the target.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (through_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    auto open_shared = [flags](const std::string &path) {
        return CreateFileW(wide_text(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    };
    HANDLE handle = open_shared(name);
    DWORD code = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    // A path whose directory is missing gives ERROR_PATH_NOT_FOUND instead, and is not searched
    // for.
    bool not_found = code == ERROR_FILE_NOT_FOUND;
    // A bare name missing here is looked for in the data directories, as
    // a DOS search path would; only "not found" searches on.
    if (not_found && last_separator(name) == nullptr)
        for (const std::string &directory : data_directories()) {
            handle = open_shared(directory + "/" + name);
            code = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
            if (handle != INVALID_HANDLE_VALUE || code != ERROR_FILE_NOT_FOUND) break;
        }
    if (handle == INVALID_HANDLE_VALUE) {
        // Callers read errno, as they would after fopen, so the Windows code is translated.
        errno = windows_errno(code);
        return nullptr;
    }
    // The open handle is examined, not the name, so the file checked is the one that will be read
    // even if the name is replaced meanwhile.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(handle);
        errno = EINVAL;
        return nullptr;
    }
    // The descriptor takes over the handle: after this, _close or fclose releases it, and a
    // CloseHandle as well would close it twice.
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE *file = _fdopen(descriptor, "rb");
    if (file == nullptr) _close(descriptor);
    return file;
}

FileStamp file_stamp(const char *name) {
    // Opened for no access at all, as lstat looks: nobody is kept out.
    HANDLE handle = CreateFileW(
        wide_text(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileStamp{};
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO times{};
    // Two queries are needed: the first gives the size and the place on the volume but no change
    // time, which only FILE_BASIC_INFO holds. If either fails the stamp is all zero, as for a
    // missing file.
    bool known = GetFileInformationByHandle(handle, &info) &&
                 GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times);
    CloseHandle(handle);
    if (!known) return FileStamp{};
    auto ns = [](long long hundreds) { return hundreds * 100; };
    return FileStamp{
        info.dwVolumeSerialNumber,
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
        static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                               info.nFileSizeLow),
        ns(times.LastWriteTime.QuadPart), ns(times.ChangeTime.QuadPart)};
}

void file_replace_remove_leftovers(const char *const *patterns) {
    WIN32_FIND_DATAW entry;
    // Temporary names begin with a dot, so other files are not even listed. The entries "." and
    // ".." match too and are dropped as directories.
    HANDLE search = FindFirstFileW(L".*", &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            0)
            continue;
        // The patterns are meant for the final name: ".a.txt.Ab12Cd" is tested as "a.txt". An
        // empty result means the name does not have a temporary file's form.
        std::string name = replaced_name(utf8_text(entry.cFileName).c_str());
        if (name.empty()) continue;
        for (const char *const *pattern = patterns; *pattern != nullptr; ++pattern)
            if (PathMatchSpecExW(wide_text(name).c_str(), wide_text(*pattern).c_str(),
                                 PMSF_NORMAL) == S_OK) {
                DeleteFileW(entry.cFileName);
                // One match is enough; going on could try to delete the same file again.
                break;
            }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

void file_remove_staged(const char *pattern, bool (*kept)(const char *name)) {
    WIN32_FIND_DATAW entry;
    // The search pattern only narrows the listing, and the full match below decides.
    HANDLE search = FindFirstFileW(wide_text(pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            0)
            continue;
        std::string name = utf8_text(entry.cFileName);
        // FindFirstFile also matches a long name by its short 8.3 one.
        if (PathMatchSpecExW(entry.cFileName, wide_text(pattern).c_str(), PMSF_NORMAL) != S_OK ||
            kept(name.c_str()))
            continue;
        // Reached only for a plain file that matches by its long name and that kept does not
        // claim.
        DeleteFileW(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}
