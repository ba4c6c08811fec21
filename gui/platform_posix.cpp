// The window program on Linux.
#include <FL/Fl.H>

#include "platform.h"

void ConsoleToUtf8() {}

void SetWindowIcons() {}

void SetFonts(int field_slot) {
    Fl::set_font(static_cast<Fl_Font>(field_slot), "DejaVu Sans Mono");
    Fl::set_font(FL_HELVETICA, " Liberation Sans");
    Fl::set_font(FL_HELVETICA_BOLD, "BLiberation Sans");
}
