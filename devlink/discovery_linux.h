// Port discovery on Linux: the hardware-database lookup, replaceable by
// tests.
//
// How this works: DiscoverPorts asks DiscoveryHwdb for the vendor and model
// names of a USB id ("usb:v10C4pEA60").  It is UdevHwdbLookup, which reads
// udev's hardware database, unless a test puts its own function there.
// BridgesWithoutPort finds the instrument's bridge where the system shows
// the USB device but made no serial port of it (no driver bound, or another
// service took the device), so that a list without the instrument can say
// why.
#pragma once

#include <string>
#include <vector>

#include "discovery.h"

// Fills `vendor` and `model` (UTF-8) for `modalias`.  Returns true when the
// database knows either.
using HwdbLookupFn = bool (*)(const char* modalias, std::string* vendor, std::string* model);
bool UdevHwdbLookup(const char* modalias, std::string* vendor, std::string* model);
extern HwdbLookupFn DiscoveryHwdb;

// The USB id of the instrument's bridge, as sysfs writes it.
extern const char BRIDGE_VENDOR_ID[];    // "10c4"
extern const char BRIDGE_PRODUCT_ID[];   // "ea60"

// The sysfs names ("1-3") of the USB devices with the bridge's id that
// have no tty under them, in name order.
std::vector<std::string> BridgesWithoutPort();
