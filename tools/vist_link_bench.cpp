// vist_link_bench: times a receive and a send of a whole catalogue in the
// real window, against an instrument on the given port, and compares each
// with the time its bytes need on the line at 115200 baud.  The window is
// shown and redraws after every record, as it does for a user; message
// boxes are answered at once and printed.
//
//   vist_link_bench /dev/pts/N [records]      (run under a display)
#include <FL/Fl.H>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/record.h"
#include "gui/callbacks.h"
#include "gui/session.h"
#include "gui/widgets.h"
#include "gui/window.h"
#include "gui/platform.h"
#include "gui/worklog.h"

namespace {

int draws = 0;

void PrintMessage(const char* title, const char* text) { std::printf("[%s] %s", title, text); }

// Counts the redraws of the progress bars while a transfer runs.
void CountDraws(void*) {
    if (ReceiveProgress->damage() || SendProgress->damage()) ++draws;
    Fl::repeat_timeout(0.005, CountDraws);
}

double Seconds(void (*flow)(Fl_Widget*, void*), Fl_Widget* button) {
    auto start = std::chrono::steady_clock::now();
    flow(button, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, uint32_t n, double elapsed, double bytes) {
    double line = bytes * 10.0 / 115200.0;
    std::printf("%-8s %u records: elapsed %.3f s  line time %.3f s  ratio %.3f  (progress redraws %d)\n",
                what, n, elapsed, line, elapsed / line, draws);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vist_link_bench PORT [records]\n");
        return 2;
    }
    uint32_t n = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 999;
    if (n < 1 || n > 999) n = 999;
    setenv("VIST_PORTS", (std::string("COM250=") + argv[1]).c_str(), 1);
    MessageHook = PrintMessage;
    SetFonts(FIELD_FONT);
    Fl::scheme("gtk+");
    BuildMainWindow();
    MainWindow->show();
    Fl::check();
    PortModeChoice->value("РУЧН");
    PortModeChoice->do_callback();
    PortNumberField->value("250");
    PortNumberField->do_callback();
    COM_Search(SearchButton, nullptr);
    if (!Port.IsOpen()) return 1;
    RecordCountField->value(std::to_string(n).c_str());
    RecordCountField->do_callback();
    Fl::add_timeout(0.005, CountDraws);
    double receive = Seconds(ReceiveCallback, ReceiveButton);
    Report("receive", n, receive, 12.0 + 646.0 * n);   // request, then frame + acknowledgement
    draws = 0;
    double send = Seconds(SendCallback, SendButton);
    Report("send", n, send, 150.0 * n);   // frame + reply (the handshake is not timed)
    Port.Disconnect();
    return 0;
}
