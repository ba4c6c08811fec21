// Vist_Link: the window for looking at and correcting the instrument's
// catalogue of cable types, and moving it between the instrument and files.
#include <FL/Fl.H>

#include "devlink/discovery.h"
#include "platform.h"
#include "session.h"
#include "settings_store.h"
#include "window.h"
#include "worklog.h"

int main(int argc, char** argv) {
    ConsoleToUtf8();
    PortList = DiscoverPorts();
    Fl::scheme("gtk+");
    SetFonts(FIELD_FONT);
    SetWindowIcons();
    BuildMainWindow();
    RestoreSettings();
    MainWindow->show(argc, argv);
    Fl::run();
    LogSave();
    Port.Disconnect();
    return 0;
}
