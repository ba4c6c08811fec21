// vist_ports: lists the serial ports that the window's automatic search
// sees, one line each, "COMn:   <description>", and which of them look like
// the instrument's bridge.  A diagnostic for setting up a PC: a bridge that
// is plugged in but got no port is named too, with the checks that show why,
// and so are the port list's file and every entry of the list that was not
// taken, with its place and reason.
#include <cstdio>
#include <cstring>

#include "text/codepage.h"
#include "devlink/discovery.h"
#include "devlink/discovery_linux.h"
#include "devlink/serialports_linux.h"

int main() {
    const std::vector<PortInfo> ports = DiscoverPorts();
    int bridges = 0;
    for (const PortInfo& p : ports) {
        const std::string utf8 = Cp1251ToUtf8(p.name);
        bool bridge = p.name.find("CP210x") != std::string::npos;
        bridges += bridge;
        std::printf("COM%d:   <%s>%s\n", p.number, utf8.c_str(), bridge ? "   (прибор)" : "");
    }
    std::printf("Последовательных портов: %zu, приборов: %d\n", ports.size(), bridges);
    for (const std::string& usb : BridgesWithoutPort())
        std::printf("USB %s (%s:%s): мост CP210x подключён, но порт не создан: драйвер cp210x "
                    "не загружен или устройство занято другой службой, например brltty\n"
                    "Проверьте: lsmod | grep cp210x (загружен ли драйвер);\n"
                    "sudo dmesg | grep -i -e cp210x -e brltty (кто взял устройство)\n",
                    usb.c_str(), BRIDGE_VENDOR_ID, BRIDGE_PRODUCT_ID);
    std::printf("Список портов (COMn=/dev/...): VIST_PORTS и файл %s\n", PortsFileName().c_str());
    const std::string notes = IgnoredOverridesText();
    if (!notes.empty()) std::printf("Пропущены записи списка портов:\n%s", notes.c_str());
    return 0;
}
