// SPDX-License-Identifier: GPL-3.0-or-later
// Who a COM port is and the ports there are, from Windows' Plug and Play
// devices of the class Ports: a port's name is its device's PortName, a
// USB board's vendor, product and serial number are in its device instance
// id ("USB\VID_2341&PID_0043\85736323838351F0E1A1"), its name is the
// device's friendly name. A port mapped to some other device (Wine's) has
// no such device: it is known by its number alone.
#include "common/serial_identity.h"
#include "common/serial_setupapi.h"

#include <windows.h>

#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <map>

#include "common/windows_text.h"

namespace {

struct Port {
    std::string usb;     // "2341:0043 serial S", "" when not on USB
    std::string product; // the device's name without "(COMn)"
};

std::string lower(std::string text) {
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The COM port's number of "COM7", "\\.\com7"; 0 when it is none.
unsigned port_number(const std::string &path) {
    std::string name = lower(path);
    if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
    if (name.size() < 4 || name.compare(0, 3, "com") != 0) return 0;
    unsigned number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || number > 100000) return 0;
        number = number * 10 + unsigned(name[i] - '0');
    }
    return number;
}

std::string instance_id(DEVINST device) {
    wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
    if (CM_Get_Device_IDW(device, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return "";
    return utf8_text(id);
}

// The four hex digits after `key` ("VID_"), lower case; "" when absent.
std::string hex_after(const std::string &id, const char *key) {
    size_t at = id.find(key);
    if (at == std::string::npos || id.size() < at + 4 + 4) return "";
    return lower(id.substr(at + 4, 4));
}

} // namespace

std::string usb_identity_of_instance(const std::string &id) {
    std::string vendor = hex_after(id, "VID_"), product = hex_after(id, "PID_");
    if (vendor.empty() || product.empty()) return "";
    std::string identity = vendor + ":" + product;
    std::string serial;
    size_t pid = id.find("PID_") + 8;
    if (pid < id.size() && id[pid] == '+') {
        size_t end = id.find_first_of("\\+", pid + 1);
        serial = id.substr(pid + 1, end == std::string::npos ? std::string::npos : end - pid - 1);
    } else if (size_t slash = id.rfind('\\'); slash != std::string::npos && slash >= pid) {
        serial = id.substr(slash + 1);
    }
    if (serial.find('&') != std::string::npos) serial.clear();
    return serial.empty() ? identity : identity + " serial " + serial;
}

namespace {

std::string friendly_name(HDEVINFO devices, SP_DEVINFO_DATA *device, unsigned number) {
    wchar_t name[512] = {};
    if (!SetupDiGetDeviceRegistryPropertyW(devices, device, SPDRP_FRIENDLYNAME, nullptr,
                                           reinterpret_cast<BYTE *>(name), sizeof name - 2,
                                           nullptr) &&
        !SetupDiGetDeviceRegistryPropertyW(devices, device, SPDRP_DEVICEDESC, nullptr,
                                           reinterpret_cast<BYTE *>(name), sizeof name - 2,
                                           nullptr))
        return "";
    std::string text = utf8_text(name);
    std::string suffix = " (COM" + std::to_string(number) + ")";
    if (text.size() > suffix.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
        text.erase(text.size() - suffix.size());
    return text;
}

// The ports of Plug and Play devices, by number.
std::map<unsigned, Port> plug_and_play_ports() {
    std::map<unsigned, Port> ports;
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return ports;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t name[64] = {};
        DWORD size = sizeof name - 2, type = 0;
        bool named = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                      reinterpret_cast<BYTE *>(name), &size) == ERROR_SUCCESS &&
                     type == REG_SZ;
        RegCloseKey(key);
        unsigned number = named ? port_number(utf8_text(name)) : 0;
        if (number == 0) continue;
        Port port;
        port.product = friendly_name(devices, &device, number);
        std::string id = instance_id(device.DevInst);
        // A port of a composite device's interface: the serial number is
        // its parent's.
        DEVINST parent = 0;
        if (id.find("&MI_") != std::string::npos &&
            CM_Get_Parent(&parent, device.DevInst, 0) == CR_SUCCESS)
            id = instance_id(parent);
        port.usb = usb_identity_of_instance(id);
        ports[number] = port;
    }
    SetupDiDestroyDeviceInfoList(devices);
    return ports;
}

// The ports Windows' serial drivers registered, by number, present or not
// in Plug and Play.
std::map<unsigned, Port> registered_ports() {
    std::map<unsigned, Port> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        wchar_t value_name[256], data[64] = {};
        DWORD name_size = 256, data_size = sizeof data - 2, type = 0;
        if (RegEnumValueW(key, index, value_name, &name_size, nullptr, &type,
                          reinterpret_cast<BYTE *>(data), &data_size) != ERROR_SUCCESS)
            break;
        if (type != REG_SZ) continue;
        if (unsigned number = port_number(utf8_text(data))) ports[number] = Port();
    }
    RegCloseKey(key);
    return ports;
}

} // namespace

SerialIdentity serial_identity_at(const std::string &path) {
    unsigned number = port_number(path);
    std::map<unsigned, Port> ports = plug_and_play_ports();
    auto found = ports.find(number);
    SerialIdentity identity;
    if (number == 0 || found == ports.end()) return identity;
    identity.known = true;
    identity.device = number;
    identity.usb = found->second.usb;
    identity.product = found->second.product;
    return identity;
}

std::string serial_identity_text(const SerialIdentity &identity) {
    if (!identity.usb.empty())
        return "USB " + identity.usb +
               (identity.product.empty() ? "" : " (" + identity.product + ")");
    return "COM" + std::to_string(identity.device);
}

std::string serial_devices_here() {
    std::map<unsigned, Port> ports = registered_ports();
    for (const auto &[number, port] : plug_and_play_ports()) ports[number] = port;
    std::string list;
    for (const auto &[number, port] : ports)
        list += (list.empty() ? "COM" : ", COM") + std::to_string(number) +
                (port.product.empty() ? "" : " (" + port.product + ")");
    return list;
}
