// Port discovery on Linux: sysfs for the ports, udev's hardware database
// for the names of USB devices.
//
// How this works: the ports and their numbers come from NumberSerialPorts.
// A port is described by walking up from its sysfs device to the USB
// device that carries idVendor and idProduct and asking the hardware
// database for "usb:vXXXXpYYYY": its ID_VENDOR_FROM_DATABASE and
// ID_MODEL_FROM_DATABASE ("Silicon Labs" "CP210x UART Bridge" for 10c4:ea60).
// Without them the USB device's own product text is used, and without that
// the tty name.  An override naming a device that does not exist is not
// listed; one naming a device sysfs does not know (a pseudo-terminal) is
// described by its path.
#include "discovery_linux.h"

#include <dirent.h>
#include <libudev.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "text/codepage.h"
#include "serialports_linux.h"

const char BRIDGE_VENDOR_ID[] = "10c4";
const char BRIDGE_PRODUCT_ID[] = "ea60";

namespace {

bool HasFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Joins a relative link target to `dir` and folds "." and ".." away.
std::string JoinLink(const std::string& dir, const std::string& target) {
    std::vector<std::string> parts;
    std::string path = target[0] == '/' ? target : dir + "/" + target;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out;
}

// Follows the link at `path` (relative to the sysfs root) once.  Returns
// the target's path, or `path` itself when it is no link.
std::string FollowLink(const std::string& path) {
    char target[PATH_MAX];
    ssize_t n = readlink(SysPath(path).c_str(), target, sizeof target - 1);
    if (n <= 0) return path;
    target[n] = 0;
    return JoinLink(path.substr(0, path.find_last_of('/')), target);
}

// The directory (relative to the sysfs root) of the USB device above
// `tty`'s sysfs device, or "".  Links are followed by hand, as the kernel
// lays them out, so that the lookup works on any tree under SysfsRoot.
std::string UsbDeviceDir(const std::string& tty) {
    std::string dir = FollowLink(FollowLink("/sys/class/tty/" + tty) + "/device");
    while (dir.compare(0, 13, "/sys/devices/") == 0) {
        if (HasFile(SysPath(dir + "/idVendor")) && HasFile(SysPath(dir + "/idProduct")))
            return SysPath(dir);
        dir.erase(dir.find_last_of('/'));
    }
    return "";
}

// The entries of a sysfs folder (relative to the sysfs root), "." and ".."
// left out.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(SysPath(dir).c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") out.push_back(name);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The hardware database's names for a USB id, or "".
std::string HwdbName(const std::string& usb_dir) {
    std::string vid, pid;
    if (!ReadSysValue(usb_dir + "/idVendor", &vid) || !ReadSysValue(usb_dir + "/idProduct", &pid))
        return "";
    char modalias[32];
    std::snprintf(modalias, sizeof modalias, "usb:v%04lXp%04lX",
                  std::strtoul(vid.c_str(), nullptr, 16), std::strtoul(pid.c_str(), nullptr, 16));
    std::string vendor, model;
    if (!DiscoveryHwdb || !DiscoveryHwdb(modalias, &vendor, &model) || model.empty()) return "";
    return vendor.empty() ? model : vendor + " " + model;
}

// Description of a port: hardware database, USB product text, tty name.
std::string Describe(const SerialPort& port) {
    if (port.tty.empty()) return port.device;
    std::string usb = UsbDeviceDir(port.tty);
    if (!usb.empty()) {
        std::string name = HwdbName(usb);
        if (!name.empty()) return name;
        if (ReadSysValue(usb + "/product", &name) && !name.empty()) return name;
    }
    return port.tty;
}

}  // namespace

bool UdevHwdbLookup(const char* modalias, std::string* vendor, std::string* model) {
    udev* u = udev_new();
    if (!u) return false;
    udev_hwdb* hwdb = udev_hwdb_new(u);
    bool found = false;
    if (hwdb) {
        for (udev_list_entry* e = udev_hwdb_get_properties_list_entry(hwdb, modalias, 0); e;
             e = udev_list_entry_get_next(e)) {
            std::string key = udev_list_entry_get_name(e);
            const char* value = udev_list_entry_get_value(e);
            if (!value) continue;
            if (key == "ID_VENDOR_FROM_DATABASE") *vendor = value, found = true;
            if (key == "ID_MODEL_FROM_DATABASE") *model = value, found = true;
        }
        udev_hwdb_unref(hwdb);
    }
    udev_unref(u);
    return found;
}

HwdbLookupFn DiscoveryHwdb = UdevHwdbLookup;

std::vector<std::string> BridgesWithoutPort() {
    std::set<std::string> with_tty;
    for (const std::string& tty : Entries("/sys/class/tty")) {
        std::string usb = UsbDeviceDir(tty);
        if (!usb.empty()) with_tty.insert(usb);
    }
    std::vector<std::string> lone;
    for (const std::string& name : Entries("/sys/bus/usb/devices")) {
        const std::string dir = SysPath(FollowLink("/sys/bus/usb/devices/" + name));
        std::string vid, pid;
        if (ReadSysValue(dir + "/idVendor", &vid) && vid == BRIDGE_VENDOR_ID &&
            ReadSysValue(dir + "/idProduct", &pid) && pid == BRIDGE_PRODUCT_ID &&
            with_tty.count(dir) == 0)
            lone.push_back(name);
    }
    return lone;
}

std::vector<PortInfo> DiscoverPorts() {
    std::vector<PortInfo> ports;
    for (const SerialPort& port : NumberSerialPorts()) {
        if (port.tty.empty() && !HasFile(port.device)) continue;
        ports.push_back({port.number, Utf8ToCp1251(Describe(port))});
    }
    return ports;
}
