// The settings of "Настройки" that other parts of the window read.
#pragma once

#include <cstdint>
#include <string>

extern uint32_t ManualPortNumber;      // 0 until the user enters one

// The range text of parameter `which` (the order of PARAMS,
// catalogue/record.h, which is the ranges frame's): its window bounds in
// its range format.
std::string RangeText(int which);

// The settings as at start: automatic port search, no manual port number,
// the preview of a send's changes and the copy before it on (so that a
// send can be undone), the check off.  The record count is the catalogue's
// (catalogue_state.h).
void ResetSettings();
