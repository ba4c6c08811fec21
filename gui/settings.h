// The settings of "Настройки" that other parts of the window read.
#pragma once

#include <cstdint>
#include <string>

extern uint32_t ManualPortNumber;      // 0 until the user enters one

// The seven range texts, in the order of the ranges frame (the parameters'
// order in PARAMS, catalogue/record.h).
std::string RangeText(int which);

// The settings as at start: automatic port search, no manual port number,
// both send options off.  The record count is the catalogue's
// (catalogue_state.h).
void ResetSettings();
