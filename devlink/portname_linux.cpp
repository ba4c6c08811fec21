// Port names on Linux: device paths as they are, COMn by the numbering of
// the machine's serial ports (serialports_linux.h).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "portname.h"
#include "serialports_linux.h"

// Turns what the user typed into a device path. A name starting with '/' is used as it stands,
// while COMn is looked up in a fresh NumberSerialPorts list, so a port plugged in or an override
// edited since the last call counts. Each refusal leaves its message in `why`, and `path` is meant
// for use only after true.
bool ComDevicePath(int n, char* path, size_t path_size, char* why, size_t why_size) {
    if (!ComNumberInRange(n, why, why_size)) return false;
    for (const SerialPort& p : NumberSerialPorts()) {
        if (p.number != n) continue;
        if (std::snprintf(path, path_size, "%s", p.device.c_str()) < static_cast<int>(path_size))
            return true;
        std::snprintf(why, why_size, "слишком длинный путь к устройству");
        return false;
    }
    std::snprintf(why, why_size,
                  "COM%d - такого последовательного порта нет (подключите прибор или "
                  "задайте COM%d=/dev/... в файле %s или в VIST_PORTS)", n, n, PortsFileName().c_str());
    return false;
}

std::string PortOverrideNotes() { return IgnoredOverridesText(); }

// A name that is not COM1 to COM_NUMBER_MAX gives false, not true: it is no absent port but no COM
// name at all, and ResolvePortPath words that refusal.
bool ComPortAbsent(const char* arg) {
    const int n = ParseComName(arg);
    if (n < 1 || n > COM_NUMBER_MAX) return false;
    for (const SerialPort& p : NumberSerialPorts())
        if (p.number == n) return false;
    return true;
}

bool ResolvePortPath(const char* arg, char* path, size_t path_size,
                     char* why, size_t why_size) {
    if (!CheckPortArg(arg, why, why_size)) {
        // A long device path is given a short name in the port list.
        if (arg && *arg) {
            // CheckPortArg has already written its message, so the advice is appended at its
            // terminator, in the space that remains.
            const size_t have = std::strlen(why);
            std::snprintf(why + have, why_size - have,
                          " - впишите строку COMn=<этот путь> в файл %s (или в VIST_PORTS) и укажите COMn",
                          PortsFileName().c_str());
        }
        return false;
    }
    if (arg[0] != '/') {
        const int n = ParseComName(arg);
        // COM0 parses as 0 and goes this way too, so that it gets the COM range message; only -1
        // falls through to the text below.
        if (n >= 0) return ComDevicePath(n, path, path_size, why, why_size);
        std::snprintf(why, why_size,
                      "'%s' - не порт: укажите COMn или путь к устройству (/dev/...)", arg);
        return false;
    }
    const bool written = std::snprintf(path, path_size, "%s", arg) < static_cast<int>(path_size);
    if (!written) {
        std::snprintf(why, why_size, "слишком длинный путь к устройству");
        return false;
    }
    struct stat st;
    // A path that stat cannot find still passes, leaving the failure to whoever opens it; only an
    // existing node that is not a character device is refused.
    if (stat(path, &st) == 0 && !S_ISCHR(st.st_mode)) {
        std::snprintf(why, why_size, "'%s' - не последовательный порт", path);
        return false;
    }
    return true;
}
