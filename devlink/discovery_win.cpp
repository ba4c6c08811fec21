// Port discovery on Windows: SetupAPI for the devices, the registry for
// their port names.
//
// How this works: DiscoverPorts asks SetupAPI for the present members of
// the Ports device class and walks them by index until enumeration fails.
// A device is listed when its device key holds a PortName that is COMn
// (any case, n decimal) as REG_SZ or REG_EXPAND_SZ (taken unexpanded), and
// then when it has a REG_SZ device description.  The number is read first;
// any failure on the way skips the device.  The description is the ANSI
// text SetupAPI gives, cut at its first zero byte.  Handles are closed by
// small guards, so every path out of a device closes its key and the
// device set is always destroyed.  If memory runs out the list ends with
// the ports found so far; nothing is thrown or shown.
#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "discovery.h"
#include "portname.h"

namespace {

// The setup class of the Ports device class (COM and LPT ports).
const GUID kPortsClassGuid = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Closes a device's registry key when it goes out of scope.
struct KeyGuard {
    HKEY key;
    ~KeyGuard() { RegCloseKey(key); }
};

// Destroys a device information set when it goes out of scope.
struct SetGuard {
    HDEVINFO set;
    ~SetGuard() { SetupDiDestroyDeviceInfoList(set); }
};

// The text of `buf` up to its first zero byte, never past its end.
std::string TextUpToZero(const std::vector<BYTE>& buf) {
    auto end = std::find(buf.begin(), buf.end(), BYTE{0});
    return std::string(buf.begin(), end);
}

// Reads the PortName value of a device key.  Returns true and the n of its
// COMn in `n` when the value is a string naming a COM port.
bool ReadPortName(HKEY key, int* n) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, "PortName", nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // One byte beyond what is read, for a terminator the value may lack.
    std::vector<BYTE> buf(static_cast<size_t>(size) + 1, 0);
    if (buf.size() <= size) return false;  // size + 1 overflowed
    DWORD got = size;
    if (RegQueryValueExA(key, "PortName", nullptr, &type, buf.data(), &got) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    if (got > size) return false;
    if (got > 0 && buf[got - 1] != 0) buf[got] = 0;
    *n = ParseComName(reinterpret_cast<const char*>(buf.data()));
    return *n >= 0;
}

// Reads the device description of a device.  Returns true and the text in
// `text` when the description is a REG_SZ string.
bool ReadDescription(HDEVINFO set, SP_DEVINFO_DATA* data, std::string* text) {
    DWORD type = 0;
    DWORD size = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(set, data, SPDRP_DEVICEDESC, &type, nullptr, 0,
                                           &size) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::vector<BYTE> buf(size, 0);
    if (!SetupDiGetDeviceRegistryPropertyA(set, data, SPDRP_DEVICEDESC, &type, buf.data(),
                                           size, nullptr))
        return false;
    if (type != REG_SZ) return false;
    *text = TextUpToZero(buf);
    return true;
}

// Adds one device to `ports` when it has a COM port name and a description.
void AddPort(HDEVINFO set, SP_DEVINFO_DATA* data, std::vector<PortInfo>* ports) {
    HKEY key = SetupDiOpenDevRegKey(set, data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) return;
    KeyGuard guard{key};
    int n = -1;
    std::string text;
    if (!ReadPortName(key, &n)) return;
    if (!ReadDescription(set, data, &text)) return;
    ports->push_back({n, text});
}

// Walks the members of `set` by index until enumeration fails.
void AddPorts(HDEVINFO set, std::vector<PortInfo>* ports) {
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA data = {};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInfo(set, index, &data)) return;
        AddPort(set, &data, ports);
    }
}

}  // namespace

std::vector<PortInfo> DiscoverPorts() {
    std::vector<PortInfo> ports;
    HDEVINFO set = SetupDiGetClassDevsA(&kPortsClassGuid, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return ports;
    SetGuard guard{set};
    try {
        AddPorts(set, &ports);
    } catch (const std::exception&) {
        // Out of memory: the list keeps the ports found before.
    }
    return ports;
}
