// The settings of "Настройки" that other parts of the window read.
#pragma once

#include <cstdint>
#include <string>

// 0 until the user enters one.  The settings' start values, this one's
// too, are the rows of the remembered settings (settings_store.h).
extern uint32_t ManualPortNumber;

// The two entries of "Выбор COM-порта": the port searched for, or the one
// whose number the user enters.
inline constexpr char AUTOMATIC_MODE[] = "АВТО";
inline constexpr char MANUAL_MODE[] = "РУЧН";

// The range text of parameter `which` (the order of PARAMS,
// catalogue/record.h, which is the ranges frame's): its window bounds in
// its range format.
std::string RangeText(int which);

