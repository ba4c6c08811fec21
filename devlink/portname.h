// From the port a user names to the device path that TTY::Connect opens.
//
// How this works: on Windows a port argument such as COM5 becomes the path
// \\.\COM5.  On Linux a path (/dev/ttyUSB0, /dev/pts/3) is taken as it is,
// and COMn is the device that port discovery lists with number n: the
// override list first (the environment variable VIST_PORTS, then the file
// named by VIST_PORTS_FILE or, when that is unset, /etc/vistemar/ports; each
// holds entries COMn=/dev/... separated by blanks, commas, semicolons or
// line ends, and a '#' starts a comment that runs to the line's end), then
// the present ttyS, ttyUSB and ttyACM ports numbered from 1; an entry that
// is not taken is said with its place and reason (PortOverrideNotes).  A
// name that is neither, or a COMn that no port answers to, is refused
// before anything opens.  Port numbers run from 1 to COM_NUMBER_MAX on both
// platforms: COM0, COM257 and any other name that is no port's are refused
// alike on both (NotAPortName), never handed to the system to open.
#pragma once

#include <cstddef>
#include <string>

// The longest port argument accepted, in characters.
constexpr size_t PORT_ARG_MAX = 15;
// The highest port number, COMn, on both platforms.
constexpr int COM_NUMBER_MAX = 256;

// Resolves `arg` into `path` (capacity `path_size`).  Returns true on
// success; otherwise writes a readable reason (UTF-8) into `why`.
bool ResolvePortPath(const char* arg, char* path, size_t path_size,
                     char* why, size_t why_size);

// The device path of port COMn.  Returns false, with a reason in `why`,
// when no port has that number.
bool ComDevicePath(int n, char* path, size_t path_size, char* why, size_t why_size);

// True when `arg` is a port name COM1-COM256 that no present port answers
// to, as far as the platform can tell before opening (Linux: no port has
// that number; Windows cannot tell before opening, so never).  Such a port
// is missing, not misnamed: it is reported as a port that is not found,
// like one the system cannot find on opening.
bool ComPortAbsent(const char* arg);

// The entries of the override list that were not taken, one line each with
// its place and reason ("/etc/vistemar/ports, строка 3: 'COM300=' пропущено
// - после '=' не указано устройство"), UTF-8; "" when there are none, and
// always on Windows, which has no override list.
std::string PortOverrideNotes();

// Writes into `why` the refusal (UTF-8) of `name`, a name that no serial
// port can have: "'COM0' - не имя последовательного порта: укажите
// COM1-COM256".  Returns false, so that a check may return it.
bool NotAPortName(const char* name, char* why, size_t why_size);

// True when COMn is a number a port may have (1..COM_NUMBER_MAX); else
// the refusal of "COMn" as NotAPortName words it.
bool ComNumberInRange(int n, char* why, size_t why_size);

// Refuses an empty port argument or one over PORT_ARG_MAX characters
// (UTF-8 characters, not bytes), with a readable reason (UTF-8) in `why`
// that shows the name, its first 40 bytes cut at a whole character and
// "..." only where it was cut.  Returns true when `arg` may be used.
bool CheckPortArg(const char* arg, char* why, size_t why_size);

// Parses a COMn name in any mix of cases ("COM3", "com10").  Returns n, or
// -1 when `name` is not COM followed by one or more digits and nothing else
// (or the number does not fit in an int).
int ParseComName(const char* name);
