// A fake sysfs tree for discovery tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A sysfs tree under a temporary root, laid out as the kernel lays it out:
// /sys/class/tty/<name> is a relative link into /sys/devices, and the tty's
// `device` link points at the port's parent device.
struct FakeSys {
    std::string root;
    FakeSys() {
        char tmpl[] = "/tmp/vist_sysXXXXXX";
        root = mkdtemp(tmpl);
        Dir("/sys/class/tty");
        Dir("/sys/devices");
    }
    ~FakeSys() { std::system(("rm -rf " + root).c_str()); }

    void Dir(const std::string& path) { std::system(("mkdir -p '" + root + path + "'").c_str()); }
    void File(const std::string& path, const std::string& text) {
        std::ofstream(root + path) << text;
    }
    void Link(const std::string& path, const std::string& target) {
        ASSERT_EQ(symlink(target.c_str(), (root + path).c_str()), 0) << path;
    }
    // A class device at /sys/devices/<parent>/tty/<tty>, its device link up
    // to <parent>, and its /sys/class/tty entry.
    void ClassTty(const std::string& parent, const std::string& tty) {
        std::string dir = "/sys/devices/" + parent + "/tty/" + tty;
        Dir(dir);
        File(dir + "/dev", "188:0\n");
        Link(dir + "/device", "../../../" + parent.substr(parent.find_last_of('/') + 1));
        Link("/sys/class/tty/" + tty, "../../devices/" + parent + "/tty/" + tty);
    }
    // A built-in UART; `type` 0 means no hardware behind it.
    void Builtin(const std::string& tty, int type) {
        std::string dir = "/sys/devices/platform/serial8250/tty/" + tty;
        Dir(dir);
        File(dir + "/type", std::to_string(type) + "\n");
        Link(dir + "/device", "../../../serial8250");
        Link("/sys/class/tty/" + tty, "../../devices/platform/serial8250/tty/" + tty);
    }
    // A USB serial adapter on port `port` of bus 1: USB device, interface,
    // usb-serial port (ttyUSB) or the interface itself (ttyACM).
    void Usb(const std::string& tty, const std::string& port, const std::string& vid,
             const std::string& pid, const char* product) {
        std::string dev = "pci0000:00/0000:00:14.0/usb1/" + port;
        Dir("/sys/devices/" + dev);
        File("/sys/devices/" + dev + "/idVendor", vid + "\n");
        File("/sys/devices/" + dev + "/idProduct", pid + "\n");
        if (product) File("/sys/devices/" + dev + "/product", std::string(product) + "  \n");
        std::string intf = dev + "/" + port + ":1.0";
        if (tty.compare(0, 6, "ttyUSB") == 0) {
            Dir("/sys/devices/" + intf + "/" + tty);
            ClassTty(intf + "/" + tty, tty);
        } else {
            ClassTty(intf, tty);
        }
    }
    // A virtual console: a tty without a device link.
    void Virtual(const std::string& tty) {
        Dir("/sys/devices/virtual/tty/" + tty);
        Link("/sys/class/tty/" + tty, "../../devices/virtual/tty/" + tty);
    }
    void Unplug(const std::string& tty) { unlink((root + "/sys/class/tty/" + tty).c_str()); }
};

}  // namespace
