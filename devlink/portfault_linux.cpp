// A port that cannot be opened, on Linux.  Who holds it: every
// /proc/<pid>/fd entry that leads to the same character device.  A user
// may read the fd folders of his own processes only (root those of all),
// so a port that a system service holds shows no holder to him; the hint
// then names the usual suspect, ModemManager, which probes every new USB
// serial port and holds it with TIOCEXCL meanwhile.  Access comes from the
// dialout group or from the udev rule the package installs.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "portfault.h"

namespace {

// Where the package puts the udev rule for the instrument's bridge.
const char UDEV_RULE[] = "/usr/lib/udev/rules.d/70-vistemar.rules";
const char MODEM_MANAGER[] = "ModemManager";

bool IsNumber(const char* s) {
    if (*s == '\0') return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// True when one of the open files of process `pid` is the character
// device `rdev`.  Only links into /dev are looked at, so that no other
// kind of file (a socket, a file on a hung network mount) is touched.
bool HoldsDevice(const char* pid, dev_t rdev) {
    const std::string fds = std::string("/proc/") + pid + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (!dir) return false;   // another user's process
    bool held = false;
    while (dirent* e = readdir(dir)) {
        if (!IsNumber(e->d_name)) continue;
        const std::string fd = fds + "/" + e->d_name;
        char target[PATH_MAX];
        ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
        if (n < 5 || std::strncmp(target, "/dev/", 5) != 0) continue;
        struct stat st;
        if (stat(fd.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev) {
            held = true;
            break;
        }
    }
    closedir(dir);
    return held;
}

// The command name of process `pid`, with anything but printable ASCII
// shown as '?'.
std::string CommandName(const char* pid) {
    std::string name;
    if (FILE* f = std::fopen((std::string("/proc/") + pid + "/comm").c_str(), "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, f)) name = buf;
        std::fclose(f);
    }
    while (!name.empty() && name.back() == '\n') name.pop_back();
    for (char& c : name)
        if (c < 0x20 || c > 0x7E) c = '?';
    return name.empty() ? "?" : name;
}

}  // namespace

std::vector<PortHolder> FindPortHolders(const char* device) {
    std::vector<PortHolder> holders;
    struct stat dev;
    if (stat(device, &dev) != 0 || !S_ISCHR(dev.st_mode)) return holders;
    DIR* proc = opendir("/proc");
    if (!proc) return holders;
    const int self = getpid();
    while (dirent* e = readdir(proc)) {
        if (!IsNumber(e->d_name) || std::atoi(e->d_name) == self) continue;
        if (!HoldsDevice(e->d_name, dev.st_rdev)) continue;
        holders.push_back({std::atoi(e->d_name), CommandName(e->d_name)});
    }
    closedir(proc);
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return holders;
}

std::string PortBusyHint(const std::vector<PortHolder>& holders) {
    if (holders.empty()) {
        std::string hint =
            geteuid() == 0 ? "" : "Программы других пользователей и системные службы здесь не видны.\n";
        return hint + "Чаще всего порт держит ModemManager: он опрашивает новый порт\n"
                      "несколько секунд после подключения. Правило udev\n" +
               UDEV_RULE + " (пакет vistemar) велит ему не трогать прибор";
    }
    for (const PortHolder& h : holders)
        if (h.program == MODEM_MANAGER)
            return std::string("ModemManager не тронет прибор с правилом udev\n") + UDEV_RULE +
                   " (пакет vistemar; затем переподключите прибор)\n"
                   "или после sudo systemctl stop ModemManager";
    return "";
}

std::string PortAccessHint() {
    return std::string("Добавьте пользователя в группу dialout (sudo usermod -aG dialout ИМЯ;\n"
                       "действует после нового входа в систему) или установите пакет vistemar\n"
                       "с правилом udev ") +
           UDEV_RULE + ",\nкоторое открывает мост CP210x вошедшему пользователю";
}
