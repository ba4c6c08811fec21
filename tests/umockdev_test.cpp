// Discovery through the real sysfs and udev code paths, on a machine
// mocked by umockdev: a CP210x bridge whose /dev node is a pseudo-terminal.
// Run under umockdev-wrapper.
#include <gtest/gtest.h>
#include <umockdev.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devlink/discovery.h"
#include "devlink/discovery_linux.h"
#include "devlink/exchange.h"
#include "devlink/portname.h"

namespace {

// Each blank-line-separated block is one device, parents before children: P is its sysfs path, N
// its /dev node, L a link, E a udev property, A a sysfs attribute. MockedLoneBridge cuts this text
// at the usb-serial block's P line, so that line must stay the same in both places and everything
// tty-related must stay below it.
const char BRIDGE[] =
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3\n"
    "N: bus/usb/001/004\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_device\n"
    "A: idVendor=10c4\n"
    "A: idProduct=ea60\n"
    "A: product=CP2102 USB to UART Bridge Controller\n"
    "\n"
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_interface\n"
    "\n"
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB0\n"
    "E: SUBSYSTEM=usb-serial\n"
    "\n"
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB0/tty/ttyUSB0\n"
    "N: ttyUSB0\n"
    "L: device=../../../ttyUSB0\n"
    "E: SUBSYSTEM=tty\n"
    "E: DEVNAME=/dev/ttyUSB0\n";

class Mocked : public testing::Test {
protected:
    UMockdevTestbed* bed = nullptr;
    void SetUp() override {
        // The wrapper works by preloading its library. A failed assertion here skips the test body
        // but still runs TearDown, which is why bed starts null and is checked there.
        ASSERT_NE(std::getenv("LD_PRELOAD"), nullptr) << "run under umockdev-wrapper";
        bed = umockdev_testbed_new();
        GError* err = nullptr;
        ASSERT_TRUE(umockdev_testbed_add_from_string(bed, BRIDGE, &err))
            << (err ? err->message : "");
        // Settings inherited from the shell must not bear on the result. TearDown does not undo
        // these changes, so they last for the rest of the process.
        unsetenv("VIST_PORTS");
        setenv("VIST_PORTS_FILE", "/nonexistent/vist_ports", 1);
    }
    void TearDown() override {
        if (bed) g_object_unref(bed);
    }
};

TEST_F(Mocked, TheBridgeIsFoundAndItsComNumberReachesTheOtherEnd) {
    const std::vector<PortInfo> PortList = DiscoverPorts();
    int bridge = -1;
    // The last match wins; -1 survives when nothing matches and fails the check below, which also
    // keeps back() off an empty list.
    for (const PortInfo& p : PortList)
        if (p.name.find("CP210x") != std::string::npos) bridge = p.number;
    ASSERT_GE(bridge, 1) << "no CP210x among " << PortList.size() << " ports";
    EXPECT_EQ(PortList.back().name, "Silicon Labs CP210x UART Bridge");

    char com[16], path[256], why[256];
    std::snprintf(com, sizeof com, "COM%d", bridge);
    ASSERT_TRUE(ResolvePortPath(com, path, sizeof path, why, sizeof why)) << why;
    EXPECT_STREQ(path, "/dev/ttyUSB0");

    // The far end of the mocked node answers the opening frame.
    int far = umockdev_testbed_get_dev_fd(bed, "/dev/ttyUSB0");
    ASSERT_GE(far, 0);
    TTY port;
    port.Connect(path, 115200, TTY_QUEUE_GUI);
    uint8_t frame[8];
    // The frame is filled while the arguments are evaluated, so its bytes are in place before
    // Write runs; the return value is the length, 7 here.
    port.Write(frame, static_cast<uint32_t>(BuildOpeningFrame(frame)));
    uint8_t got[16] = {};
    pollfd p{far, POLLIN, 0};
    // Bounds the wait to 2 s, so a lost write fails the test instead of blocking in read.
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    ASSERT_EQ(read(far, got, sizeof got), 7);
    EXPECT_EQ(0, std::memcmp(got, frame, 7));
    // The length field 00 01 announces 1 byte beyond the 7 of framing, 8 in all; the last byte is
    // the low byte of the sum of the others, 0x161.
    const uint8_t reply[] = {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x01, 0x00, 0x61};
    ASSERT_EQ(write(far, reply, sizeof reply), 8);
    uint8_t rx[TTY_READ_SIZE];
    Exchange ex = ReadReply(port, rx);
    EXPECT_EQ(ex.result, Reply::Ok);
    EXPECT_EQ(ex.count, 8);
    EXPECT_TRUE(BridgesWithoutPort().empty());
}

// The bridge's USB device without a tty under it: no driver bound to it,
// or a service (brltty) took it.  vist_ports, started here, sees the same
// mocked machine and says so.
TEST(MockedLoneBridge, IsFoundAndExplainedByVistPorts) {
    UMockdevTestbed* bed = umockdev_testbed_new();
    GError* err = nullptr;
    // Copies up to the match, keeping the USB device and its interface but dropping the usb-serial
    // and tty blocks.
    const std::string lone(BRIDGE, std::strstr(BRIDGE, "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB0\n"));
    ASSERT_TRUE(umockdev_testbed_add_from_string(bed, lone.c_str(), &err)) << (err ? err->message : "");
    setenv("VIST_PORTS_FILE", "/nonexistent/vist_ports", 1);
    EXPECT_EQ(BridgesWithoutPort(), std::vector<std::string>{"1-3"});

    std::string out;
    // The child inherits this environment, and with it the preloaded library, the testbed and the
    // setting above. If popen fails, out stays empty and the search below fails.
    if (FILE* p = popen(VIST_PORTS_EXE, "r")) {
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        EXPECT_EQ(pclose(p), 0);
    }
    EXPECT_NE(out.find("Последовательных портов: 0, приборов: 0\n"
                       "USB 1-3 (10c4:ea60): мост CP210x подключён, но порт не создан: драйвер "
                       "cp210x не загружен или устройство занято другой службой, например brltty\n"
                       "Проверьте: lsmod | grep cp210x (загружен ли драйвер);\n"
                       "sudo dmesg | grep -i -e cp210x -e brltty (кто взял устройство)\n"),
              std::string::npos)
        << out;
    g_object_unref(bed);
}

}  // namespace
