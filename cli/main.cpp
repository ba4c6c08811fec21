// Vist_COM: unattended exchange of the cable catalogue with the instrument.
// VIST_RUSSIAN_LOCALE (0 or 1) is set by the build.
#include "sessions.h"

int main(int argc, char** argv) {
    return RunTool(argc, argv, VIST_RUSSIAN_LOCALE ? ConsoleLocale::Russian : ConsoleLocale::Default);
}
