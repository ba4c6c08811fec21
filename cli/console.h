// The console of the command-line tool.
//
// How this works: the tool's texts are written in UTF-8 in the source and
// reach the user as CP1251, the code page the tool switches its console to.
// On Windows ConsoleSetup runs "chcp 1251 > nul" (or, for the Russian-locale
// behaviour, sets the "rus" locale) and every text is converted to CP1251.
// The Russian-locale behaviour also writes numbers with a decimal comma.
// On Linux there is no code page to switch: a UTF-8 terminal gets UTF-8,
// any other locale gets the CP1251 bytes.
// ConsolePause waits for a key ("PAUSE"); where standard input is not a
// terminal (on Windows: not a console, so also a file, a pipe or NUL) it
// returns at once.
//
// ConsoleCatchSignals makes the stop requests of the user or the system
// end nothing by themselves: they are noted, and the sessions stop at the
// next frame boundary, keep the files as a failed run does and exit with
// status 128 + the request's number (ConsoleStopOf).  The requests: on
// POSIX systems SIGINT, SIGTERM, SIGQUIT and SIGHUP (the terminal closed;
// a SIGHUP that was ignored when the tool started, as under nohup, stays
// ignored); on Windows, through the console control handler, Ctrl-C,
// Ctrl-Break, the console window closed, the user logging off and the
// system shutting down.  Windows ends the process as soon as the handler
// returns from the last three, so there the handler waits, a few seconds
// at most, for the run to finish its files and exit by itself.  A standard
// output that has gone away (a closed pipe, a closed terminal) ends
// nothing either: its output errors are ignored.  A stop request also ends
// a pause, with the terminal restored.
//
// Where the request says the console itself is gone (the terminal or the
// window closed, the user logged off, the system shutting down), no one
// can read what the tool prints from then on: every text printed after
// the request is also appended to CONSOLE_LOG_FILE, in the current folder
// beside the session's files, as UTF-8 with a byte-order mark when the
// file is new, after a line with the date, the time and why, and the
// run's summary line (ConsoleLogHeading).  A run that had already done its
// part (ConsoleRunDone: it waits at its last key pause) was not stopped:
// its log says so, with the run's exit status and its last words.
#pragma once

#include <cstdarg>

// The numbers of the stop requests, the POSIX signal numbers on every
// platform; a stopped run's exit status is 128 + the number.
constexpr int STOP_HANGUP = 1;      // the terminal or the console window closed, a log-off
constexpr int STOP_INTERRUPT = 2;   // Ctrl-C
constexpr int STOP_QUIT = 3;        // Ctrl-\ on a POSIX terminal
constexpr int STOP_TERMINATE = 15;  // SIGTERM, Ctrl-Break, a shutdown

// What a stop request does.
struct ConsoleStop {
    int number;          // the STOP_ number noted for it; 0: not a stop request
    bool console_gone;   // no console is left: what follows goes to the log
    bool waits;          // the handler waits (bounded) for the run to finish
    const char* why;     // the log's words for it (UTF-8), or "" when not logged: what
                         // went away; the log adds whether the run was stopped or done
};
// What the platform's stop request `request` does: a signal number on
// POSIX systems, a console control event (CTRL_C_EVENT...) on Windows.
ConsoleStop ConsoleStopOf(unsigned long request);
// Handles `request` as the platform's handler does: notes it (the first
// request's number is kept) and, where ConsoleStopOf says so, waits for the
// thread that called ConsoleCatchSignals to end, at most STOP_WAIT_MS.
// Returns whether it was a stop request.
bool ConsoleStopRequest(unsigned long request);
// The longest wait of ConsoleStopRequest: below the 5 s Windows gives a
// handler at a closed window, a log-off or a shutdown.
constexpr int STOP_WAIT_MS = 4000;
// The file that takes the texts printed once the console is gone.
extern const char CONSOLE_LOG_FILE[];

// How a build of the tool speaks: the default, or as the 32-bit build that
// runs under the Russian locale.
enum class ConsoleLocale { Default, Russian };
// Sets up the console for the run.
void ConsoleSetup(ConsoleLocale locale);
// The decimal separator of the numbers the tool writes: ',' for the
// Russian-locale behaviour, else '.'.
inline char DecimalSeparatorOf(ConsoleLocale locale) { return locale == ConsoleLocale::Russian ? ',' : '.'; }
// printf-style output to standard output; `fmt` and the texts it formats
// are UTF-8.  Output longer than 4000 bytes is cut.
void ConsolePrintf(const char* fmt, ...)
#if defined(__MINGW32__)
    __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Waits for a key.
void ConsolePause();
// Catches the stop requests and ignores a broken standard output.
void ConsoleCatchSignals();
// The number of the first stop request that arrived (STOP_INTERRUPT for
// SIGINT and Ctrl-C, STOP_TERMINATE for SIGTERM and Ctrl-Break...), or 0.
int ConsoleStopSignal();
// True once a stop request said that the console is gone.
bool ConsoleGone();
// The line (UTF-8, without its newline) that names the run in the log.
void ConsoleLogHeading(const char* utf8);
// Notes that the run has ended with exit status `status`, having said
// `outcome` (UTF-8 lines: what it did and what it left).  A console that
// goes away after this (at the last key pause) stops nothing: the log says
// the run was done, with `outcome`.
void ConsoleRunDone(int status, const char* outcome);
// Writes `text` (UTF-8) converted as ConsolePrintf would, to standard error.
void ConsoleError(const char* text);
