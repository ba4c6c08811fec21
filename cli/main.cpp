// Vist_COM: unattended exchange of the cable catalogue with the instrument.
// VIST_RUSSIAN_LOCALE (0 or 1) is set by the build.
#include "sessions.h"
#include "text/files.h"

namespace {
// The run's port, buffers, counters and files, for the whole run.
ConsoleRun Run;
}  // namespace

int main(int argc, char** argv) {
    // File names and texts are UTF-8 inside the program; on Windows the
    // arguments are taken from the wide command line for that.
    return RunTool(Run, argc, Utf8Arguments(argc, argv),
                   VIST_RUSSIAN_LOCALE ? ConsoleLocale::Russian : ConsoleLocale::Default);
}
