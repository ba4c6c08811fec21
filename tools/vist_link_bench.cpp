// vist_link_bench: times a receive and a send of a whole catalogue in the
// real window, against an instrument on the given port, and compares each
// with the time its bytes need on the line at 115200 baud.  The window is
// shown and redraws after every record, as it does for a user; message
// boxes are answered at once and printed, questions answered "Да" (the
// preview's "Передать").  Then the send with the preview of its changes,
// with two records changed, against its parts: the write of those two
// records alone (without the preview) and the receive of all of them.
//
//   vist_link_bench /dev/pts/N [records]      (run under a display)
#include <FL/Fl.H>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/record.h"
#include "gui/callbacks.h"
#include "gui/catalogue_state.h"
#include "gui/session.h"
#include "gui/widgets.h"
#include "gui/window.h"
#include "gui/platform.h"
#include "gui/worklog.h"

namespace {

int draws = 0;

void PrintMessage(const char* title, const char* text) { std::printf("[%s] %s", title, text); }

// The preview's question is answered "Передать"; the question about slots
// without data "Нет".
bool AnswerQuestion(const char* title, const char* text) {
    std::printf("[%s] %.60s...\n", title, text);
    return std::string(text).rfind("Передача изменит", 0) == 0;
}

// Changes two records of the catalogue, the second and the middle one, by
// `step` mm of diameter; returns their slots.
void ChangeTwo(uint32_t n, float step, uint32_t* a, uint32_t* b) {
    *a = 1 % n;
    *b = n / 2;
    Catalogue.records[*a].diameter += step;
    Catalogue.records[*b].diameter += step;
}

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
    // The transfers alone: no copy (on as the window starts) read or saved.
    CopyBeforeSendCheck->value(0);
    PreviewBeforeSendCheck->value(0);
    double send = Seconds(SendCallback, SendButton);
    Report("send", n, send, 150.0 * n);   // frame + reply (the handshake is not timed)

    // The writes of two changed records alone: only their slots hold data.
    QuestionHook = AnswerQuestion;
    uint32_t a = 0, b = 0;
    ChangeTwo(n, 0.5f, &a, &b);
    for (uint32_t i = 0; i < n; ++i) Slots.filled[i] = i == a || i == b;
    draws = 0;
    double writes = Seconds(SendCallback, SendButton);
    Report("write 2", 2, writes, 150.0 * 2);
    // The same two changed again, sent with the preview: a read of all n,
    // then the two writes.
    for (uint32_t i = 0; i < n; ++i) Slots.filled[i] = 1;
    ChangeTwo(n, 0.25f, &a, &b);
    PreviewBeforeSendCheck->value(1);
    draws = 0;
    double preview = Seconds(SendCallback, SendButton);
    Report("preview", n, preview, 12.0 + 646.0 * n + 150.0 * 2);
    std::printf("preview send %.3f s, receive + write 2 %.3f s: %s\n", preview, receive + writes,
                preview <= receive + writes ? "no longer" : "LONGER");
    Port.Disconnect();
    return 0;
}
