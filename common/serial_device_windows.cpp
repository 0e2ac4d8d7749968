// SPDX-License-Identifier: GPL-3.0-or-later
// A board's COM port: opened for overlapped reads and writes, so that a
// read waits for its first byte, a wake or a deadline, whichever comes
// first, and the bytes that came are taken within a millisecond.
#include "common/serial_device.h"

#include <windows.h>

#include <atomic>
#include <cctype>

#include "common/fatal_signals.h"
#include "common/serial_device_parts.h"
#include "common/windows_text.h"

const char SERIAL_DEVICES_HINT[] = "the COM ports in Device Manager";

namespace {

// How long a write whose bytes the port has not all taken is waited for
// when the caller waits for nothing: the time its driver needs to take a
// board's packet.
constexpr DWORD WRITE_SLICE_MS = 10;

// The ports open, with the settings they had: put back on closing, and at
// a fatal fault or an exit. A port's number is its place here.
struct Held {
    std::atomic<HANDLE> port{INVALID_HANDLE_VALUE};
    HANDLE claim = nullptr; // the named mutex keeping out other readers of boards
    std::string name;       // "COM7"
    DCB settings{};
    COMMTIMEOUTS timeouts{};
};
constexpr int HELD_LIMIT = 16;
Held held[HELD_LIMIT];
// Marks a slot being filled in by one thread.
HANDLE const TAKING = reinterpret_cast<HANDLE>(intptr_t(-2));

void restore(const Held &device) {
    HANDLE port = device.port.load();
    if (port == INVALID_HANDLE_VALUE || port == TAKING) return;
    DCB settings = device.settings;
    SetCommState(port, &settings);
    COMMTIMEOUTS timeouts = device.timeouts;
    SetCommTimeouts(port, &timeouts);
}

void restore_all() {
    for (const Held &device : held) restore(device);
}

Held *held_port(int fd) {
    if (fd < 0 || fd >= HELD_LIMIT) return nullptr;
    HANDLE port = held[fd].port.load();
    return port == INVALID_HANDLE_VALUE || port == TAKING ? nullptr : &held[fd];
}

HANDLE port_of(int fd) {
    Held *device = held_port(fd);
    return device != nullptr ? device->port.load() : INVALID_HANDLE_VALUE;
}

std::string upper(std::string text) {
    for (char &c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "COM7" of "COM7", "com7", "\\.\COM7"; "" when the path names no COM port.
std::string port_name(const std::string &path) {
    std::string name = upper(path);
    if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return "";
    for (size_t i = 3; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return "";
    return name;
}

std::string missing(const std::string &path) {
    std::string here = serial_devices_here();
    return "no such port " + path +
           (here.empty() ? " (no serial port is there: plug the board in; Device Manager lists it "
                           "under Ports (COM & LPT), else install its USB serial driver)"
                         : " (ports here: " + here + ")");
}

std::string in_use(const std::string &path) {
    return path + " is in use by another program (a terminal program, a serial monitor, another "
                  "PIXOR): close it, then try again";
}

std::string denied(const std::string &path) {
    return "access denied on " + path +
           ": another program has it open (close it, then try again), or this account may not "
           "use it (ask the computer's administrator)";
}

HANDLE new_event() {
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// Waits for an overlapped operation until it completes, `wake` is set or
// timeout_ms pass; then takes what it did, cancelling it if it has not
// finished. False when it failed; *done gets its bytes.
bool finish(HANDLE port, OVERLAPPED *operation, DWORD timeout_ms, HANDLE wake, DWORD *done) {
    HANDLE events[2] = {operation->hEvent, wake};
    DWORD waited = WaitForMultipleObjects(wake != nullptr ? 2 : 1, events, FALSE, timeout_ms);
    if (waited != WAIT_OBJECT_0) CancelIoEx(port, operation);
    if (GetOverlappedResult(port, operation, done, TRUE)) return true;
    return GetLastError() == ERROR_OPERATION_ABORTED;
}

} // namespace

bool serial_device_path(const std::string &path) {
    return !port_name(path).empty();
}

bool serial_device_there(const std::string &path) {
    // The port's DOS device name, there while its driver has it; looked
    // at without opening the port, which would reset a board. Wine lists
    // no port mapped to one of its Unix devices: such a port that went away
    // is not opened again.
    wchar_t target[MAX_PATH];
    return QueryDosDeviceW(wide_text(port_name(path)).c_str(), target, MAX_PATH) != 0;
}

int serial_open(const std::string &path, uint32_t baud, std::string *error, SerialIdentity *board) {
    std::string name = port_name(path);
    bool known = board != nullptr && board->known;
    SerialIdentity there = known ? serial_identity_at(path) : SerialIdentity();
    if (there.known && !serial_same_board(*board, there)) {
        *error = serial_another_board(path, *board, there);
        return -1;
    }
    // Other readers of boards that take it are kept out by a name of the
    // port's own, even where the driver lets a second program open it.
    HANDLE claim = CreateMutexW(nullptr, FALSE, wide_text("Local\\pixor-serial-" + name).c_str());
    if (claim != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(claim);
        *error = in_use(path);
        return -1;
    }
    // Not shared: the port is this program's alone.
    HANDLE port = CreateFileW(wide_text("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        DWORD failure = GetLastError();
        if (claim != nullptr) CloseHandle(claim);
        if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND ||
            failure == ERROR_BAD_UNIT || failure == ERROR_DEV_NOT_EXIST)
            *error = missing(path);
        else if (failure == ERROR_SHARING_VIOLATION || failure == ERROR_BUSY)
            *error = in_use(path);
        else if (failure == ERROR_ACCESS_DENIED)
            *error = denied(path);
        else
            *error = "cannot open " + path + ": " + windows_error_text(failure);
        return -1;
    }
    int fd = -1;
    for (int slot = 0; slot < HELD_LIMIT && fd < 0; ++slot) {
        HANDLE free = INVALID_HANDLE_VALUE;
        if (held[slot].port.compare_exchange_strong(free, TAKING)) fd = slot;
    }
    if (fd < 0) {
        CloseHandle(port);
        if (claim != nullptr) CloseHandle(claim);
        *error = "cannot set up " + path + ": too many ports open";
        return -1;
    }
    Held &device = held[fd];
    device.claim = claim;
    device.name = name;
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(port, &settings) || !GetCommTimeouts(port, &device.timeouts)) {
        DWORD failure = GetLastError();
        CloseHandle(port);
        if (claim != nullptr) CloseHandle(claim);
        device.claim = nullptr;
        device.port.store(INVALID_HANDLE_VALUE);
        *error = path + " is not a serial port (" + windows_error_text(failure) + ")";
        return -1;
    }
    device.settings = settings;
    device.port.store(port);
    restore_at_fatal_signal(restore_all);
    auto fail = [fd, error](const std::string &reason) {
        serial_close(fd);
        *error = reason;
        return -1;
    };
    SerialIdentity identity = serial_identity_of(fd);
    if (known && !serial_same_board(*board, identity))
        return fail(serial_another_board(path, *board, identity));
    settings.BaudRate = baud;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    // DTR and RTS high as a Linux open leaves them: a board that resets on
    // DTR starts as it does there.
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    if (!SetCommState(port, &settings))
        return fail("cannot set " + path + " to " + std::to_string(baud) +
                    " baud: " + windows_error_text(GetLastError()));
    // A read waits for its first byte, then ends once a millisecond passes
    // without another; writes never time out (their waits are ours).
    COMMTIMEOUTS timeouts{1, 0, 0, 0, 0};
    if (!SetCommTimeouts(port, &timeouts))
        return fail("cannot set up " + path + ": " + windows_error_text(GetLastError()));
    DCB taken{};
    taken.DCBlength = sizeof taken;
    if (!GetCommState(port, &taken))
        return fail("cannot read back the settings of " + path + ": " +
                    windows_error_text(GetLastError()));
    if (!serial_rate_taken(baud, taken.BaudRate) || taken.ByteSize != 8 ||
        taken.Parity != NOPARITY || taken.StopBits != ONESTOPBIT)
        return fail(serial_rate_refused(path, baud, uint32_t(taken.BaudRate)));
    if (board != nullptr && !known) *board = identity;
    return fd;
}

SerialIdentity serial_identity_of(int fd) {
    Held *device = held_port(fd);
    if (device == nullptr) return SerialIdentity();
    SerialIdentity identity = serial_identity_at(device->name);
    if (identity.known) return identity;
    // A port without a Plug and Play device: its number is all there is.
    identity.known = true;
    identity.device = std::stoul(device->name.substr(3));
    return identity;
}

SerialWake::SerialWake() : handle(reinterpret_cast<intptr_t>(new_event())) {
    if (handle == 0) handle = -1;
}

SerialWake::~SerialWake() {
    if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

void SerialWake::ring() {
    SetEvent(reinterpret_cast<HANDLE>(handle));
}

void SerialWake::wait(int timeout_ms) const {
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle),
                        timeout_ms < 0 ? INFINITE : DWORD(timeout_ms));
}

long serial_read(int fd, char *buffer, size_t size, int timeout_ms, const SerialWake *wake) {
    HANDLE port = port_of(fd);
    if (port == INVALID_HANDLE_VALUE) return SERIAL_GONE;
    OVERLAPPED operation{};
    operation.hEvent = new_event();
    if (operation.hEvent == nullptr) return 0;
    DWORD done = 0;
    bool read = ReadFile(port, buffer, DWORD(size), &done, &operation);
    DWORD failure = read ? 0 : GetLastError();
    if (!read && failure == ERROR_IO_PENDING) {
        HANDLE woken = wake != nullptr ? reinterpret_cast<HANDLE>(wake->native()) : nullptr;
        read =
            finish(port, &operation, timeout_ms < 0 ? INFINITE : DWORD(timeout_ms), woken, &done);
        failure = read ? 0 : GetLastError();
    } else if (read) {
        GetOverlappedResult(port, &operation, &done, FALSE);
    }
    CloseHandle(operation.hEvent);
    if (read) return long(done);
    // Unplugged, or the far end of the port's device closed (a broken pipe).
    return SERIAL_GONE;
}

long serial_write(int fd, const uint8_t *bytes, size_t size, int wait_ms) {
    HANDLE port = port_of(fd);
    if (port == INVALID_HANDLE_VALUE) return SERIAL_GONE;
    OVERLAPPED operation{};
    operation.hEvent = new_event();
    if (operation.hEvent == nullptr) return 0;
    DWORD done = 0;
    bool wrote = WriteFile(port, bytes, DWORD(size), &done, &operation);
    if (!wrote && GetLastError() == ERROR_IO_PENDING)
        wrote =
            finish(port, &operation, wait_ms > 0 ? DWORD(wait_ms) : WRITE_SLICE_MS, nullptr, &done);
    else if (wrote)
        GetOverlappedResult(port, &operation, &done, FALSE);
    CloseHandle(operation.hEvent);
    return wrote ? long(done) : SERIAL_GONE;
}

bool serial_set_dtr(int fd, bool high) {
    HANDLE port = port_of(fd);
    return port != INVALID_HANDLE_VALUE && EscapeCommFunction(port, high ? SETDTR : CLRDTR);
}

void serial_close(int fd) {
    Held *device = held_port(fd);
    if (device == nullptr) return;
    HANDLE port = device->port.load();
    restore(*device);
    device->port.store(TAKING);
    CloseHandle(port);
    if (device->claim != nullptr) CloseHandle(device->claim);
    device->claim = nullptr;
    device->port.store(INVALID_HANDLE_VALUE);
}

void serial_restore_now() {
    restore_all();
}
