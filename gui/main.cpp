// Vist_Link: the window for looking at and correcting the instrument's
// catalogue of cable types, and moving it between the instrument and files.
#include <FL/Fl.H>

#include "devlink/discovery.h"
#include "platform.h"
#include "session.h"
#include "settings_store.h"
#include "widgets.h"
#include "window.h"
#include "worklog.h"

int main(int argc, char** argv) {
    ConsoleToUtf8();
    Fl::scheme(START_LOOK);
    SetFonts(FIELD_FONT);
    SetWindowIcons();
    BuildMainWindow();
    // The ports as the program finds them at start, once the window's
    // reset has emptied the list.
    PortList = DiscoverPorts();
    RestoreSettings();
    MainWindow->show(argc, argv);
    Fl::run();
    LogSave();
    Port.Disconnect();
    return 0;
}
