// The log of a run whose console is gone (see console.h), shared by the
// console's platform files.
//
// How this works: each text is appended to CONSOLE_LOG_FILE at once, the
// file opened and closed around it, so that what was written stays written
// however the process ends a moment later.  The first text of a run opens
// its part of the log with a line of the date, the local time, why the
// console is gone and whether that stopped the run or came once it was
// done (ConsoleRunDone), then the run's heading (ConsoleLogHeading) and,
// for a run that was done, its exit status and last words.  A new file
// starts with the UTF-8 byte-order mark, so that Notepad reads it as UTF-8.
// A log that cannot be written is given up without a word: there is no
// console left to say it on.
#pragma once

// Appends `utf8` to the log; `why` (UTF-8) says why the console is gone.
void ConsoleLogText(const char* utf8, const char* why);
