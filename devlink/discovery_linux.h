// Port discovery on Linux: the hardware-database lookup, replaceable by
// tests.
//
// How this works: DiscoverPorts asks DiscoveryHwdb for the vendor and model
// names of a USB id ("usb:v10C4pEA60").  It is UdevHwdbLookup, which reads
// udev's hardware database, unless a test puts its own function there.
#pragma once

#include <string>

#include "discovery.h"

// Fills `vendor` and `model` (UTF-8) for `modalias`.  Returns true when the
// database knows either.
using HwdbLookupFn = bool (*)(const char* modalias, std::string* vendor, std::string* model);
bool UdevHwdbLookup(const char* modalias, std::string* vendor, std::string* model);
extern HwdbLookupFn DiscoveryHwdb;
