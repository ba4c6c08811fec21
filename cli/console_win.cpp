// The console of the command-line tool on Windows.
//
// How this works: the tool's texts are UTF-8 and the console shows CP1251.
// ConsoleSetup switches the console to code page 1251 with "chcp", or, for
// the Russian-locale behaviour, sets the C library's "rus" locale, leaves
// the code page as it is and writes numbers with a decimal comma.  Every
// text is formatted into a fixed buffer, cut at a whole character when it
// is too long, converted to CP1251 and written at once.  The pause runs
// "PAUSE" only when standard input is a console; from a file, a pipe or
// NUL it returns at once, so a .bat with "< nul" never waits.
#include <windows.h>

#include <csignal>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "catalogue/catfile.h"
#include "cli/console.h"
#include "text/codepage.h"
#include "text/utf8.h"

namespace {

// Longest formatted text in bytes, the zero byte included.
constexpr size_t TEXT_MAX = 4000;

// Converts UTF-8 `text` to CP1251 and writes it to `out`; the conversion
// cuts what does not fit in TEXT_MAX.
void WriteConverted(const char* text, FILE* out) {
    // CP1251 never needs more bytes than UTF-8 for the same text.
    char converted[TEXT_MAX];
    size_t n = Utf8ToCp1251(text, converted, sizeof converted);
    std::fwrite(converted, 1, n, out);
    std::fflush(out);
}

volatile LONG stop_signal = 0;

// The console control handler: notes the request and keeps the process
// running, so that the session stops at a frame boundary.
BOOL WINAPI NoteStop(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        InterlockedExchange(&stop_signal, SIGINT);
        return TRUE;
    case CTRL_BREAK_EVENT:
        InterlockedExchange(&stop_signal, SIGTERM);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void ConsoleSetup(ConsoleLocale locale) {
    if (locale == ConsoleLocale::Russian) {
        std::setlocale(LC_ALL, "rus");
    } else {
        std::system("chcp 1251 > nul");
    }
}

void ConsoleCatchSignals() {
    SetConsoleCtrlHandler(NoteStop, TRUE);
}

int ConsoleStopSignal() { return static_cast<int>(InterlockedCompareExchange(&stop_signal, 0, 0)); }

void ConsolePrintf(const char* fmt, ...) {
    char text[TEXT_MAX];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) >= sizeof text)
        text[Utf8WholePrefix(text, sizeof text - 1)] = '\0';
    WriteConverted(text, stdout);
}

// Standard input is a console that a key can be pressed on: not a file, a
// pipe or NUL (which, being a character device, passes for a terminal with
// _isatty), and not missing, as for a task started by the scheduler.
namespace {
bool InputIsConsole() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
}  // namespace

void ConsolePause() {
    std::fflush(stdout);
    if (ConsoleStopSignal() || !InputIsConsole()) return;
    std::system("PAUSE");
}

void ConsoleError(const char* text) {
    if (text == nullptr) return;
    std::fflush(stdout);
    WriteConverted(text, stderr);
}
