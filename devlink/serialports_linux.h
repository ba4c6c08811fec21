// The serial ports of a Linux machine and the COMn numbers they answer to.
//
// How this works: a serial port is present when its entry in
// /sys/class/tty has a `device` link, except a built-in 8250 port with no
// hardware behind it (its `type` reads 0).  Numbers follow the convention
// Linux users of Windows serial software know: the override list
// (COMn=/dev/..., see portname.h) first, then the present /dev/ttyS*,
// /dev/ttyUSB* and /dev/ttyACM* ports in that order and in index order,
// numbered from 1 upward, up to COM256, skipping numbers an override took.
// An override entry that is not taken is kept with its place and reason
// (IgnoredOverrides), for vist_ports and Vist_COM to say.
// A gap (ttyUSB0 unplugged) does not stop the numbering of the rest.  The
// same snapshot gives the port list of discovery and the device that a
// COMn name opens, so both always agree.
#pragma once

#include <string>
#include <vector>

struct SerialPort {
    int number;           // n of COMn
    std::string tty;      // its name in /sys/class/tty ("ttyUSB0"); empty
                          // for an override naming a device sysfs lacks
    std::string device;   // the path to open ("/dev/ttyUSB0")
};

// The root under which sysfs is read and the ports' /dev nodes are named:
// "/" normally, or the environment variable VIST_SYSFS_ROOT; tests point it
// at a tree of their own (with dev/ttyUSB0 a link to a simulated line).
extern std::string SysfsRoot;
// `path` (absolute, "/sys/...") under SysfsRoot.
std::string SysPath(const std::string& path);

// Reads a sysfs value: the file's text without trailing newlines and
// blanks.  Returns false when it cannot be read.
bool ReadSysValue(const std::string& path, std::string* value);

// An override entry that was not taken: where it stands and why.
struct IgnoredOverride {
    std::string source;   // "VIST_PORTS" or the ports file's name
    unsigned line;        // its line there, from 1
    std::string entry;    // as written
    std::string why;      // UTF-8
};

// The ports file that is read: VIST_PORTS_FILE, or /etc/vistemar/ports
// when that is unset or empty.
std::string PortsFileName();
// The entries of VIST_PORTS and of the ports file that were not taken (no
// '=', no device, not COM1-COM256, a number already given), in order.
std::vector<IgnoredOverride> IgnoredOverrides();
// IgnoredOverrides as lines "<source>, строка <n>: '<entry>' пропущено -
// <why>", each ending in a newline; "" when every entry was taken.
std::string IgnoredOverridesText();

// All numbered ports: the overrides first, then the present ports.
std::vector<SerialPort> NumberSerialPorts();
