// vist_ports: lists the serial ports that the window's automatic search
// sees, one line each, "COMn:   <description>", and which of them look like
// the instrument's bridge.  A diagnostic for setting up a PC.
#include <cstdio>
#include <cstring>
#include <vector>

#include "text/codepage.h"
#include "devlink/discovery.h"

int main() {
    DiscoverPorts();
    int bridges = 0;
    for (const PortInfo& p : PortList) {
        std::vector<char> utf8(p.name.size() * 2 + 1);
        Cp1251ToUtf8(p.name.c_str(), utf8.data(), utf8.size());
        bool bridge = p.name.find("CP210x") != std::string::npos;
        bridges += bridge;
        std::printf("COM%d:   <%s>%s\n", p.number, utf8.data(), bridge ? "   (прибор)" : "");
    }
    std::printf("Последовательных портов: %zu, приборов: %d\n", PortList.size(), bridges);
    return 0;
}
