// The window program on Windows.
#include <FL/Fl.H>

#include <cstdlib>

#include "platform.h"

void ConsoleToUtf8() { std::system("chcp 65001 > nul"); }

void SetFonts(int field_slot) { Fl::set_font(static_cast<Fl_Font>(field_slot), "Consolas"); }
