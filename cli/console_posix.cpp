// The console on POSIX systems.
//
// How this works: there is no code page to switch; the Russian-locale
// behaviour only writes numbers with a decimal comma.  The texts go out as
// UTF-8 when the locale's character set is UTF-8, and as CP1251 bytes
// otherwise (the encoding the tool speaks everywhere).  The pause prints a
// prompt and waits for one key on the terminal, with the terminal set to
// non-canonical mode for the wait; without a terminal on standard input it
// returns at once.  The stop requests are signals: their handler only
// notes them (ConsoleStopRequest); a terminal that hung up takes no more
// output, and what follows goes to the log as well (console_log.h).
#include <errno.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "console_log.h"
#include "text/codepage.h"

namespace {

static_assert(SIGHUP == STOP_HANGUP && SIGINT == STOP_INTERRUPT && SIGQUIT == STOP_QUIT &&
                  SIGTERM == STOP_TERMINATE,
              "the stop numbers are the signal numbers");

const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

bool utf8_console = false;
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t gone_signal = 0;   // the request that said the console is gone

void NoteStop(int signo) { ConsoleStopRequest(static_cast<unsigned long>(signo)); }

void Emit(FILE* out, const char* utf8) {
    if (utf8_console) {
        std::fputs(utf8, out);
    } else {
        char cp[4096];
        Utf8ToCp1251(utf8, cp, sizeof cp);
        std::fputs(cp, out);
    }
    std::fflush(out);
    if (ConsoleGone()) ConsoleLogText(utf8, ConsoleStopOf(static_cast<unsigned long>(gone_signal)).why);
}

}  // namespace

ConsoleStop ConsoleStopOf(unsigned long request) {
    switch (request) {
    case SIGINT: return {STOP_INTERRUPT, false, false, ""};
    case SIGTERM: return {STOP_TERMINATE, false, false, ""};
    case SIGQUIT: return {STOP_QUIT, false, false, ""};
    case SIGHUP: return {STOP_HANGUP, true, false, "терминал закрыт (SIGHUP)"};
    default: return {0, false, false, ""};
    }
}

// Runs in the signal handler: stores to sig_atomic_t only, with the other
// stop signals blocked meanwhile.
bool ConsoleStopRequest(unsigned long request) {
    const ConsoleStop stop = ConsoleStopOf(request);
    if (stop.number == 0) return false;
    if (stop_signal == 0) stop_signal = stop.number;
    if (stop.console_gone && gone_signal == 0) gone_signal = static_cast<sig_atomic_t>(request);
    return true;
}

bool ConsoleGone() { return gone_signal != 0; }

void ConsoleSetup(ConsoleLocale) {
    // Only the character set is taken from the environment; numbers keep
    // the "C" conventions, whichever behaviour the build has (its decimal
    // separator is DecimalSeparatorOf).
    std::setlocale(LC_CTYPE, "");
    utf8_console = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void ConsoleCatchSignals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = NoteStop;   // no SA_RESTART: a waiting pause wakes up
    sigemptyset(&sa.sa_mask);
    for (int s : STOP_SIGNALS) sigaddset(&sa.sa_mask, s);
    for (int s : STOP_SIGNALS) {
        struct sigaction was;
        // nohup: the user asked the run to outlive its terminal.
        if (s == SIGHUP && sigaction(s, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        sigaction(s, &sa, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
}

int ConsoleStopSignal() { return stop_signal; }

void ConsolePrintf(const char* fmt, ...) {
    char text[4000];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    Emit(stdout, text);
}

void ConsoleError(const char* text) { Emit(stderr, text); }

void ConsolePause() {
    std::fflush(stdout);
    if (!isatty(STDIN_FILENO) || stop_signal) return;
    ConsolePrintf("Для продолжения нажмите любую клавишу . . . ");
    termios saved;
    bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (raw) {
        termios t = saved;
        t.c_lflag &= ~(ICANON | ECHO);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    char c;
    while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR && !stop_signal) {
    }
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    ConsolePrintf("\n");
}
