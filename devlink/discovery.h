// The serial ports the PC has, each with its port number and a description
// of the device behind it.
//
// How this works: DiscoverPorts returns one PortInfo per present serial
// port, in the order the system enumerates them; it keeps nothing, reports
// nothing and throws nothing.  The window keeps the list it got as its
// PortList and looks for its instrument among them by the text "CP210x" in
// the description.  On Windows the facts come from SetupAPI and the
// registry (discovery_win.cpp); on Linux from
// sysfs and the hardware database of udev (discovery_linux.cpp), with the
// port numbers of serialports_linux.h.  Descriptions are CP1251 text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PortInfo {
    int32_t number;     // n of COMn
    std::string name;   // device description, CP1251
};

// The serial ports present now.
std::vector<PortInfo> DiscoverPorts();
