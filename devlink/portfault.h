// What a user is told when a port cannot be opened, in both programs.
//
// How this works: TTY::Connect throws a TTYException whose open_fault says
// why the device could not be opened (tty.h): missing, denied, busy or
// another reason.  PortOpenAdvice turns that kind into the words a
// technician can act on: an unplugged instrument, a user without access to
// the device (the dialout group, or the udev rule the package installs), a
// port another program holds, named with the programs that hold it where
// the system can tell (FindPortHolders).  What the platform adds (who may
// hold a port it cannot name, how a user gets access) comes from one file
// per platform: portfault_linux.cpp (/proc, the dialout group, the udev
// rule, ModemManager) and portfault_win.cpp.  The system's own text of the
// failure is not part of these words: each program keeps it in its log or
// on standard error, beside them.  The window and the console tool both
// build their reports here, so the wording lives in one place; each adds
// only its own last step ("повторите \"Поиск...\"", its exit status).
#pragma once

#include <string>
#include <vector>

#include "tty.h"

// A process that has a device open.
struct PortHolder {
    int pid;
    std::string program;   // its command name, printable ASCII
};

// The other processes that have `device` open, by process id, as far as the
// system lets this user see them (on Linux the /proc/<pid>/fd of his own
// processes, of all of them for root); none where the system cannot tell.
std::vector<PortHolder> FindPortHolders(const char* device);

// The platform's words on a busy port whose holders are `holders` (none:
// they could not be seen), or "".
std::string PortBusyHint(const std::vector<PortHolder>& holders);

// The platform's words on how a user gets access to a port, or "".
std::string PortAccessHint();

// "COM5 (/dev/ttyUSB0)" for a port the user named COM5 that opens
// /dev/ttyUSB0; just the name when the device is that name (a path, or
// Windows' \\.\COM5).
std::string PortDisplayName(const char* port, const char* device);

// The words for a port that could not be opened with `fault`: what
// happened and what to do, UTF-8, lines joined by "\n", no final newline;
// "" for PortOpenFault::NoFault.  `holders` name the programs of a busy port.
std::string PortOpenAdvice(PortOpenFault fault, const char* port, const char* device,
                           const std::vector<PortHolder>& holders);

// The words for `e`, with the holders of a busy device looked up; "" when
// `e` is not a failure to open.
std::string PortOpenAdvice(const TTYException& e, const char* port, const char* device);
