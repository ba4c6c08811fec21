// The serial port on Windows: Win32 communications functions.
//
// How this works: the port is opened with CreateFileA, exclusively and
// without overlapped I/O.  Connect asks the driver for queues of the size
// its caller gives and sets 150 ms read and write time-outs, then the line:
// 8N1 at the requested rate, binary, no hardware or software flow control, DTR
// and RTS held off, and purges both driver queues, so that bytes an
// earlier run left behind are not taken for a reply.  A read waits up to 25
// attempts of 150 ms each for the first bytes of a reply, watching the
// driver's input queue (ClearCommError), then takes what arrives for as
// long as the frame check (tty.h) asks for more.  ReadFile is only ever asked
// for bytes that are already queued, so it returns at once: Windows'
// serial driver and Wine differ in how a read with these time-outs waits
// for bytes still to come, and neither way matters then.  The system timer
// runs at 1 ms while a port is open so that the short waits are short.
// A port that cannot be opened is told by kind: missing (file or path not
// found) or busy (access denied, which is how Windows refuses a port that
// another program holds).
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "trace.h"
#include "tty.h"
#include "tty_platform.h"

namespace {

HANDLE Handle(const TTY& t) { return reinterpret_cast<HANDLE>(t.handle); }

// Converts `n` UTF-16 units of `text` into `out` as UTF-8, dropping whole
// characters from the end until it fits.  Returns the bytes written.
int ToUtf8(const wchar_t* text, int n, char* out, size_t size) {
    const int room = static_cast<int>(size - 1);
    for (; n > 0; --n) {
        int len = WideCharToMultiByte(CP_UTF8, 0, text, n, out, room, nullptr,
                                      nullptr);
        if (len > 0) return len;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;
        if (n >= 2 && IS_LOW_SURROGATE(text[n - 1])) --n;
    }
    return 0;
}

// Writes the system's text for `err` into `out` (capacity `size`, at least
// 32) as UTF-8, the programs' own encoding whatever the system's code page,
// without its line end.
void SystemText(DWORD err, char* out, size_t size) {
    wchar_t text[256];
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        err, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
        sizeof text / sizeof text[0], nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n')) --n;
    int len = ToUtf8(text, static_cast<int>(n), out, size);
    if (len > 0)
        out[len] = '\0';
    else
        std::snprintf(out, size, "system error %lu",
                      static_cast<unsigned long>(err));
}

// The kind of failure of a CreateFileA that failed with `err`.  A port
// that another program holds is refused with "access denied"; a user's
// rights never keep a COM port from him.
PortOpenFault OpenFaultOf(DWORD err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return PortOpenFault::Missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return PortOpenFault::Busy;
    default:
        return PortOpenFault::Other;
    }
}

// Builds the exception for `op` from GetLastError's text; for an open, with
// the kind of its failure.
TTYException LastError(const char* op, bool opening = false) {
    DWORD err = GetLastError();
    char reason[sizeof(TTYException{}.reason)];
    SystemText(err, reason, sizeof reason);
    return MakeTTYException(op, reason, opening ? OpenFaultOf(err) : PortOpenFault::NoFault);
}

// Closes the port and returns the exception to throw for `op`.
TTYException Fail(TTY& t, const char* op) {
    TTYException e = LastError(op);
    t.Disconnect();
    return e;
}

// Sets the time-outs: a read ends when its count is met or TTY_TIMEOUT_MS
// have passed, with whatever has arrived by then (so the first read of a
// short reply takes the full time-out); a write takes up to TTY_TIMEOUT_MS.
BOOL SetTimeouts(HANDLE h) {
    COMMTIMEOUTS to;
    to.ReadIntervalTimeout = MAXDWORD;
    to.ReadTotalTimeoutMultiplier = 0;
    to.ReadTotalTimeoutConstant = TTY_TIMEOUT_MS;
    to.WriteTotalTimeoutMultiplier = 0;
    to.WriteTotalTimeoutConstant = TTY_TIMEOUT_MS;
    return SetCommTimeouts(h, &to);
}

// Sets the line to 8N1 at `baud`, no flow control, DTR and RTS off.
// Fields not named here keep what the driver reports.
BOOL SetLine(HANDLE h, uint32_t baud) {
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof(DCB);
    GetCommState(h, &dcb);   // a failure leaves the zeroed fields
    dcb.BaudRate = baud;
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = 1;
    dcb.XonLim = 128;
    dcb.XoffLim = 128;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0;
    dcb.XoffChar = static_cast<char>(0xFF);
    return SetCommState(h, &dcb);
}

// Milliseconds from a steady clock finer than the system tick.
double NowMs() {
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 /
           static_cast<double>(freq.QuadPart);
}

// The number of bytes waiting in the driver's input queue.  A line error
// (framing, overrun, parity, break) is a port failure, as it would be for
// the next ReadFile: the port is closed and the exception thrown.
DWORD Queued(TTY& t) {
    DWORD errors = 0;
    COMSTAT stat;
    if (!ClearCommError(Handle(t), &errors, &stat)) throw Fail(t, "read");
    if (errors & (CE_FRAME | CE_OVERRUN | CE_RXOVER | CE_RXPARITY | CE_BREAK)) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "line error 0x%lX", static_cast<unsigned long>(errors));
        t.Disconnect();
        throw MakeTTYException("read", reason);
    }
    return stat.cbInQue;
}

// Waits up to `ms` for bytes to arrive.  Returns how many are queued (0:
// the line stayed silent).
DWORD WaitQueued(TTY& t, int ms) {
    const double start = NowMs();
    for (;;) {
        DWORD n = Queued(t);
        if (n > 0 || NowMs() - start >= ms) return n;
        Sleep(1);
    }
}

// Reads `want` queued bytes into `at`.  Returns how many came; closes the
// port and throws on a failure.  The bytes are queued already, so ReadFile
// returns at once on Windows and under Wine alike, whatever either makes of
// the read time-out.
DWORD ReadQueued(TTY& t, uint8_t* at, DWORD want) {
    DWORD got = 0;
    if (!ReadFile(Handle(t), at, want, &got, nullptr)) throw Fail(t, "read");
    return got;
}

}  // namespace

void TTY::Disconnect() {
    if (!IsOpen()) return;
    CloseHandle(Handle(*this));
    handle = TTY_INVALID_HANDLE;
    timeEndPeriod(1);
}

void TTY::Connect(const char* path, uint32_t baud, uint32_t queue_size) {
    Disconnect();
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        TTYException e = LastError("open", true);
        std::printf("Error %s\n", path);
        std::fflush(stdout);
        throw e;
    }
    handle = reinterpret_cast<intptr_t>(h);
    timeBeginPeriod(1);
    SetCommMask(h, EV_RXCHAR);
    SetupComm(h, queue_size, queue_size);
    if (!SetTimeouts(h)) throw Fail(*this, "configure");
    if (!SetLine(h, baud)) throw Fail(*this, "configure");
    if (!PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR))
        throw Fail(*this, "flush");
    TraceStart();
}

void TTY::Write(const uint8_t* data, uint32_t count) {
    if (!IsOpen()) throw MakeTTYException("write", "port not open");
    TraceOut(data, count);
    DWORD written = 0;
    if (!WriteFile(Handle(*this), data, count, &written, nullptr))
        throw Fail(*this, "write");
    if (written != count) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "short write: %lu of %lu bytes",
                      static_cast<unsigned long>(written),
                      static_cast<unsigned long>(count));
        Disconnect();
        throw MakeTTYException("write", reason);
    }
}

bool TTYAwaitBytes(TTY& t, int ms) { return WaitQueued(t, ms) > 0; }

int32_t TTYReadWaiting(TTY& t, uint8_t* at, int32_t room) {
    const DWORD queued = Queued(t);
    const DWORD want = queued < static_cast<DWORD>(room) ? queued : static_cast<DWORD>(room);
    return want == 0 ? 0 : static_cast<int32_t>(ReadQueued(t, at, want));
}
