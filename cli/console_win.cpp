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
//
// The stop requests are console control events.  The system calls the
// handler on a thread of its own; it notes the event (ConsoleStopRequest)
// and returns at once for Ctrl-C and Ctrl-Break.  After a closed window, a
// log-off or a shutdown the system ends the process as soon as the handler
// returns, so the handler waits for the run's thread, which stops at the
// next frame boundary, handles its files and ends the process itself with
// its status; the wait is bounded by the time the system gives a handler.
// What is printed from then on goes to the log as well (console_log.h).
#include <windows.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cli/console.h"
#include "cli/console_log.h"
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
// The event that said the console is gone; 0 for none (CTRL_C_EVENT, the
// only event numbered 0, never says so).
volatile LONG gone_event = 0;
// The thread that runs the transfer (it called ConsoleCatchSignals).
HANDLE run_thread = nullptr;

// The console control handler.
BOOL WINAPI NoteStop(DWORD event) { return ConsoleStopRequest(event) ? TRUE : FALSE; }

// Writes `text` to `out` and, once the console is gone, to the log.
void Emit(const char* text, FILE* out) {
    WriteConverted(text, out);
    const LONG gone = InterlockedCompareExchange(&gone_event, 0, 0);
    if (gone != 0) ConsoleLogText(text, ConsoleStopOf(static_cast<unsigned long>(gone)).why);
}

}  // namespace

ConsoleStop ConsoleStopOf(unsigned long request) {
    switch (request) {
    case CTRL_C_EVENT: return {STOP_INTERRUPT, false, false, ""};
    case CTRL_BREAK_EVENT: return {STOP_TERMINATE, false, false, ""};
    case CTRL_CLOSE_EVENT: return {STOP_HANGUP, true, true, "окно консоли закрыто"};
    case CTRL_LOGOFF_EVENT: return {STOP_HANGUP, true, true, "пользователь выходит из системы"};
    case CTRL_SHUTDOWN_EVENT: return {STOP_TERMINATE, true, true, "Windows завершает работу"};
    default: return {0, false, false, ""};
    }
}

bool ConsoleStopRequest(unsigned long request) {
    const ConsoleStop stop = ConsoleStopOf(request);
    if (stop.number == 0) return false;
    InterlockedCompareExchange(&stop_signal, stop.number, 0);
    if (stop.console_gone) InterlockedCompareExchange(&gone_event, static_cast<LONG>(request), 0);
    if (stop.waits && run_thread) WaitForSingleObject(run_thread, STOP_WAIT_MS);
    return true;
}

bool ConsoleGone() { return InterlockedCompareExchange(&gone_event, 0, 0) != 0; }

void ConsoleSetup(ConsoleLocale locale) {
    if (locale == ConsoleLocale::Russian) {
        std::setlocale(LC_ALL, "rus");
    } else {
        std::system("chcp 1251 > nul");
    }
}

void ConsoleCatchSignals() {
    if (!run_thread)
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &run_thread,
                        SYNCHRONIZE, FALSE, 0);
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
    Emit(text, stdout);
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
    Emit(text, stderr);
}
