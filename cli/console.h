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
// (SIGINT and SIGTERM; on Windows Ctrl-C and Ctrl-Break, through the
// console control handler) end nothing by
// themselves: they are noted, and the sessions stop at the next frame
// boundary, keep the files as a failed run does and exit with status 128 +
// the signal's number.  A standard output that has gone away (a closed
// pipe) ends nothing either: its output errors are ignored.  A stop request
// also ends a pause, with the terminal restored.
#pragma once

#include <cstdarg>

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
// Catches the stop signals and ignores a broken standard output.
void ConsoleCatchSignals();
// The number of the stop signal that arrived (2 for SIGINT and Ctrl-C, 15
// for SIGTERM and Ctrl-Break), or 0.
int ConsoleStopSignal();
// Writes `text` (UTF-8) converted as ConsolePrintf would, to standard error.
void ConsoleError(const char* text);
