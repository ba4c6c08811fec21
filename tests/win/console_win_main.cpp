// Checks the console's stop handling on Windows (or under Wine); exits 0
// when every check passes.
//
// How this works: the system's console control events cannot all be
// raised in a test (a closed window, a log-off and a shutdown come only
// from the system, and Wine raises none of them for a program without a
// console window), so the handler's own entry, ConsoleStopRequest, is
// called as the system calls it: on a thread other than the run's.  First
// the mapping of every event; then a closed window while a run is under
// way on a thread of its own: the handler must not return before the run
// has seen the stop, printed its report and ended, and what the run
// printed after the stop must be in the log, in a folder of the test's
// own.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/console.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

void CheckMapping() {
    struct Case {
        unsigned long event;
        int number;
        bool gone, waits;
        const char* what;
    } cases[] = {
        {CTRL_C_EVENT, STOP_INTERRUPT, false, false, "Ctrl-C: status 130, at once"},
        {CTRL_BREAK_EVENT, STOP_TERMINATE, false, false, "Ctrl-Break: status 143, at once"},
        {CTRL_CLOSE_EVENT, STOP_HANGUP, true, true, "window closed: status 129, logged, waits"},
        {CTRL_LOGOFF_EVENT, STOP_HANGUP, true, true, "log-off: status 129, logged, waits"},
        {CTRL_SHUTDOWN_EVENT, STOP_TERMINATE, true, true, "shutdown: status 143, logged, waits"},
        {3, 0, false, false, "event 3: no stop request"},
        {4, 0, false, false, "event 4: no stop request"},
        {7, 0, false, false, "event 7: no stop request"},
    };
    for (const Case& c : cases) {
        const ConsoleStop s = ConsoleStopOf(c.event);
        Check(s.number == c.number && s.console_gone == c.gone && s.waits == c.waits &&
                  (std::strlen(s.why) != 0) == c.gone,
              c.what);
    }
    Check(STOP_WAIT_MS < 5000, "the handler's wait ends before the system's 5 s");
}

volatile LONG run_ended = 0;
HANDLE run_started;

// A run: catches the stop requests, goes on until one comes, then reports
// as a session does (a moment's work for its files first) and ends.
DWORD WINAPI Run(void*) {
    ConsoleCatchSignals();
    SetEvent(run_started);
    while (!ConsoleStopSignal()) Sleep(5);
    Sleep(300);
    ConsolePrintf("\nСеанс прерван по запросу (сигнал %d)\n", ConsoleStopSignal());
    InterlockedExchange(&run_ended, 1);
    return 0;
}

std::string ReadFile(const char* name) {
    std::string s;
    if (FILE* f = std::fopen(name, "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

void CheckClosedWindow() {
    char temp[MAX_PATH], dir[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::snprintf(dir, sizeof dir, "%svist_console_%lu", temp, GetCurrentProcessId());
    CreateDirectoryA(dir, nullptr);
    SetCurrentDirectoryA(dir);
    DeleteFileA(CONSOLE_LOG_FILE);
    ConsoleLogHeading("СОМ: COM7  Режим: R  С записи: 1  Записей: 999  Файл: From_Vistemar.txt");

    run_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE run = CreateThread(nullptr, 0, Run, nullptr, 0, nullptr);
    WaitForSingleObject(run_started, INFINITE);
    const ULONGLONG start = GetTickCount64();
    const bool handled = ConsoleStopRequest(CTRL_CLOSE_EVENT);
    const ULONGLONG waited = GetTickCount64() - start;
    Check(handled, "the closed window is handled");
    Check(InterlockedCompareExchange(&run_ended, 0, 0) == 1, "the handler returned after the run ended");
    Check(waited < static_cast<ULONGLONG>(STOP_WAIT_MS), "the handler did not wait out its bound");
    Check(ConsoleStopSignal() == STOP_HANGUP && ConsoleGone(), "the stop is noted as a hang-up, console gone");
    Check(!ConsoleStopRequest(7), "an event that is no stop request is left to the system");
    WaitForSingleObject(run, INFINITE);
    CloseHandle(run);

    const std::string log = ReadFile(CONSOLE_LOG_FILE);
    std::printf("log:\n%s\n", log.c_str());
    Check(log.compare(0, 8, "\xEF\xBB\xBF==== ") == 0, "the new log starts with the byte-order mark");
    Check(log.find(" Vist_COM: окно консоли закрыто, сеанс прерван\r\n"
                   "СОМ: COM7  Режим: R  С записи: 1  Записей: 999  Файл: From_Vistemar.txt\r\n"
                   "\r\nСеанс прерван по запросу (сигнал 1)\r\n") != std::string::npos,
          "the log tells why, names the run and holds the report, with Windows line ends");
    DeleteFileA(CONSOLE_LOG_FILE);
    SetCurrentDirectoryA(temp);
    RemoveDirectoryA(dir);
}

}  // namespace

int main() {
    CheckMapping();
    CheckClosedWindow();
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
