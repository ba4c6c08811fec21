// Present serial ports and their COMn numbers on Linux.
#include "serialports_linux.h"

#include <dirent.h>
#include <sys/stat.h>

#include <limits.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "portname.h"

namespace {

std::string InitialRoot() {
    const char* root = std::getenv("VIST_SYSFS_ROOT");
    return root && *root ? root : "/";
}

}  // namespace

std::string SysfsRoot = InitialRoot();

std::string SysPath(const std::string& path) {
    if (SysfsRoot.empty() || SysfsRoot == "/") return path;
    return SysfsRoot + path;
}

namespace {

const char DEFAULT_PORTS_FILE[] = "/etc/vistemar/ports";
const char* const FAMILIES[] = {"ttyS", "ttyUSB", "ttyACM"};

std::string ClassDir(const std::string& tty) {
    return SysPath("/sys/class/tty/" + tty);
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\n' || c == '\r';
}

// Why the entry `entry` of an override list is not taken, or "" when it
// is: `*n` and `*device` are then its number and device.
std::string EntryFault(const std::string& entry, const std::vector<std::pair<int, std::string>>& taken, int* n,
                       std::string* device) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) return "нет '=' (запись пишется COMn=/dev/... без пробелов)";
    if (eq == 0) return "перед '=' не указан порт";
    if (eq + 1 == entry.size()) return "после '=' не указано устройство";
    *n = ParseComName(entry.substr(0, eq).c_str());
    if (*n < 1 || *n > COM_NUMBER_MAX)
        return "'" + entry.substr(0, eq) + "' - не имя порта COM1-COM" + std::to_string(COM_NUMBER_MAX);
    for (const auto& o : taken)
        if (o.first == *n) return "COM" + std::to_string(*n) + " уже задан раньше";
    *device = entry.substr(eq + 1);
    return "";
}

// Appends the entries "COMn=/dev/..." of `text` (from `source`) whose
// number is not taken; each other entry goes to `ignored`.  A '#' starts a
// comment that runs to the end of its line.
void ParseOverrides(const std::string& text, const std::string& source,
                    std::vector<std::pair<int, std::string>>* out, std::vector<IgnoredOverride>* ignored) {
    size_t i = 0;
    unsigned line = 1;
    while (i < text.size()) {
        for (; i < text.size() && IsSeparator(text[i]); ++i) line += text[i] == '\n';
        size_t start = i;
        while (i < text.size() && !IsSeparator(text[i]) && text[i] != '#') ++i;
        std::string entry = text.substr(start, i - start);
        if (i < text.size() && text[i] == '#') i = std::min(text.find('\n', i), text.size());
        if (entry.empty()) continue;
        int n = 0;
        std::string device;
        const std::string why = EntryFault(entry, *out, &n, &device);
        if (why.empty()) out->emplace_back(n, device);
        else ignored->push_back({source, line, entry, why});
    }
}

bool ReadWholeFile(const char* name, std::string* text) {
    FILE* f = std::fopen(name, "r");
    if (!f) return false;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text->append(buf, n);
    std::fclose(f);
    return true;
}

// Family rank (0..2) and index of a tty name such as "ttyUSB3"; false for
// a name outside the three families.
bool FamilyIndex(const std::string& tty, int* family, long* index) {
    for (int f = 0; f < 3; ++f) {
        size_t len = std::strlen(FAMILIES[f]);
        if (tty.compare(0, len, FAMILIES[f]) != 0 || tty.size() == len || tty.size() > len + 6)
            continue;
        if (!std::all_of(tty.begin() + static_cast<long>(len), tty.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        *family = f;
        *index = std::strtol(tty.c_str() + len, nullptr, 10);
        return true;
    }
    return false;
}

// The sysfs tty name of the device an override names ("ttyUSB0" for
// /dev/ttyUSB0 or for a /dev/serial/by-id link to it), or "".
std::string OverrideTty(const std::string& device) {
    std::string path = device;
    char real[PATH_MAX];
    if (realpath(device.c_str(), real)) path = real;
    if (path.compare(0, 5, "/dev/") != 0) return "";
    std::string name = path.substr(5);
    struct stat st;
    return stat((ClassDir(name) + "/device").c_str(), &st) == 0 ? name : "";
}

}  // namespace

bool ReadSysValue(const std::string& path, std::string* value) {
    value->clear();
    if (!ReadWholeFile(path.c_str(), value)) return false;
    size_t end = value->find_last_not_of(" \t\r\n");
    value->erase(end == std::string::npos ? 0 : end + 1);
    return true;
}

namespace {

// The present serial ports in /sys/class/tty (any name), sorted by name.
std::vector<std::string> PresentTtys() {
    std::vector<std::string> out;
    DIR* dir = opendir(SysPath("/sys/class/tty").c_str());
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (stat((ClassDir(name) + "/device").c_str(), &st) != 0) continue;
        std::string type;
        if (ReadSysValue(ClassDir(name) + "/type", &type) && type == "0") continue;
        out.push_back(name);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

// The override list: (n, device) pairs from VIST_PORTS, then from the
// override file, each number once (the first entry wins); the entries not
// taken go to `ignored` when it is not null.
std::vector<std::pair<int, std::string>> PortOverrides(std::vector<IgnoredOverride>* ignored = nullptr) {
    std::vector<std::pair<int, std::string>> out;
    std::vector<IgnoredOverride> dropped;
    if (const char* env = std::getenv("VIST_PORTS")) ParseOverrides(env, "VIST_PORTS", &out, &dropped);
    const std::string file = PortsFileName();
    std::string text;
    if (ReadWholeFile(file.c_str(), &text)) ParseOverrides(text, file, &out, &dropped);
    if (ignored) *ignored = dropped;
    return out;
}

}  // namespace

std::string PortsFileName() {
    const char* file = std::getenv("VIST_PORTS_FILE");
    return file && *file ? file : DEFAULT_PORTS_FILE;
}

std::vector<IgnoredOverride> IgnoredOverrides() {
    std::vector<IgnoredOverride> ignored;
    PortOverrides(&ignored);
    return ignored;
}

std::string IgnoredOverridesText() {
    std::string text;
    for (const IgnoredOverride& o : IgnoredOverrides())
        text += o.source + ", строка " + std::to_string(o.line) + ": '" + o.entry + "' пропущено - " + o.why + "\n";
    return text;
}

std::vector<SerialPort> NumberSerialPorts() {
    std::vector<SerialPort> ports;
    std::vector<bool> taken(COM_NUMBER_MAX + 1, false);
    for (const auto& o : PortOverrides()) {
        ports.push_back({o.first, OverrideTty(o.second), o.second});
        taken[static_cast<size_t>(o.first)] = true;
    }
    struct Ranked {
        int family;
        long index;
        std::string tty;
    };
    std::vector<Ranked> present;
    for (const std::string& tty : PresentTtys()) {
        Ranked r{0, 0, tty};
        if (FamilyIndex(tty, &r.family, &r.index)) present.push_back(r);
    }
    std::sort(present.begin(), present.end(), [](const Ranked& a, const Ranked& b) {
        return a.family != b.family ? a.family < b.family : a.index < b.index;
    });
    int next = 1;
    for (const Ranked& r : present) {
        bool named = std::any_of(ports.begin(), ports.end(),
                                 [&](const SerialPort& p) { return p.tty == r.tty; });
        if (named) continue;
        while (next <= COM_NUMBER_MAX && taken[static_cast<size_t>(next)]) ++next;
        if (next > COM_NUMBER_MAX) break;
        ports.push_back({next++, r.tty, SysPath("/dev/" + r.tty)});
    }
    return ports;
}
