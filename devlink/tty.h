// The serial port through which a program talks to the instrument.
//
// How this works: each program owns one process-wide TTY.  Connect opens a
// device exclusively and sets it raw at 115200 8N1 with no flow control and
// DTR/RTS held off, and empties both queues of the port, so that bytes an
// earlier run left behind are not taken for a reply.  Write delivers every
// byte or fails.  Read waits up to TTY_READ_ATTEMPTS attempts of about 150 ms each
// for the first byte of a reply, then takes bytes as they come (a USB
// bridge hands them over in 64-byte packets) and judges them after every
// arrival with ScanFrame (framescan.h): it returns the moment they hold a
// frame that checks out, with the frame at the start of the buffer and the
// bytes around it noted as stray.  Bytes belong to a frame by its
// signature and length, never by when they came:
//   - while no frame has begun, bytes that came belong to none, and the
//     read goes on waiting for a frame for what is left of its
//     TTY_READ_ATTEMPTS silent attempts;
//   - once a frame has begun, a pause of up to TTY_STALL_LIMIT_MS inside it
//     is waited out, however often it comes: a USB bridge on a busy PC or
//     a hub may hold a reply back for hundreds of milliseconds, and a frame
//     cut at such a pause would leave its tail to be taken for the next
//     reply.  Only a whole frame, or a line quiet for that long, ends it.
//     A frame of no fixed size whose bytes so far already check out waits
//     one attempt only: its length field may overstate it (exchange.h);
//   - a frame whose every possible end has arrived without checking out
//     ends when the line has been quiet for TTY_QUIET_GAP_MS.
// Whatever did not form a frame is handed over as it came; the caller
// tells a cut frame from a damaged one, and both from bytes that belong to
// no frame, with ScanFrame.  A reply that never starts is not an error:
// Read returns TTY_NO_REPLY.
//
// Emptying the queues cannot catch a reply that is still on its way: an
// earlier session that stopped (Ctrl-C, a kill, "Нет ответа", a pulled
// cable) may have left the instrument in the middle of a reply, and its
// bytes keep coming after the port is opened again.  SettleLine, run
// before the first frame of a session, reads and discards bytes until the
// line has been quiet for TTY_SETTLE_QUIET_MS.  That interval is the time
// of the longest reply, one 638-byte record frame at 115200 baud 8N1
// (638 x 10 bits / 115200 = 55.4 ms), plus the 16 ms for which a USB
// bridge may hold a partly filled packet.  A reply under way brings a
// packet every 5.6 ms; the instrument's turn-around before a reply, which
// the simulated instrument keeps under one packet time, is taken to be
// shorter than the time of the longest reply it then sends.  It adds
// TTY_SETTLE_QUIET_MS to every session, about 0.13 % of a read of the
// whole catalogue.  The instrument sends only in reply, so an earlier
// session leaves at most one reply behind; a line still busy after
// TTY_SETTLE_LIMIT_MS (eighteen record frames) is not a leftover but an
// instrument that is sending something else, and SettleLine gives up.
// Every port failure closes the port and throws TTYException, which carries
// the system's reason captured where the failure happened and, when the
// device could not be opened, the kind of that failure (PortOpenFault): the
// words that tell a user what to do about each kind are in portfault.h.
//
// The read loop is shared (tty_common.cpp); the platform parts behind it
// (tty_platform.h) live in tty_posix.cpp (termios) and tty_win.cpp (Win32);
// CMake compiles exactly one of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "framescan.h"

constexpr int32_t TTY_READ_SIZE = 2000;
constexpr int TTY_READ_ATTEMPTS = 25;
constexpr int TTY_TIMEOUT_MS = 150;
// Quiet time that ends a reply that does not check out as a frame.  A USB
// bridge at 115200 baud hands over 64-byte packets about 5.6 ms apart.
constexpr int TTY_QUIET_GAP_MS = 7;
// The longest pause inside a frame that has begun before the frame counts
// as cut.  Pauses of 160-600 ms inside a reply are seen with USB bridges
// behind hubs and on busy PCs; a second covers them with room, and it is
// short beside the 3.75 s that a silent instrument is waited for.  It is
// paid only when a frame really stops halfway.
constexpr int TTY_STALL_LIMIT_MS = 1000;
// The quiet time that shows an earlier session's reply over, and the
// longest SettleLine waits for it (see above).
constexpr int TTY_SETTLE_QUIET_MS = 72;
constexpr int TTY_SETTLE_LIMIT_MS = 1000;
// No read ever returns a negative count, so this cannot be mistaken for one.
constexpr int32_t TTY_NO_REPLY = -1;

// Recommended driver queue sizes, each program its own (Windows SetupComm).
constexpr uint32_t TTY_QUEUE_GUI = 15000;
constexpr uint32_t TTY_QUEUE_CLI = 1500;

// Why Connect could not open a device.  NoFault for every other failure (a
// port that could not be set up, a write or read that failed).  (Not
// "None": X11's headers, which the window's toolkit may include first,
// define that name as a macro.)
enum class PortOpenFault : uint8_t {
    NoFault,
    Missing,   // no such device: unplugged, or a name no device answers to
    Denied,    // the user may not open it (its mode, its group)
    Busy,      // another program holds it exclusively
    Other,     // any other reason the system gives
};

struct TTYException {
    // The system's reason for the failure (errno text or the Win32 message),
    // and the operation that failed.  Fixed buffers: throwing never allocates.
    char op[32];
    char reason[160];
    PortOpenFault open_fault;
};

// Fills a TTYException; `reason` may be null.  Texts are cut to fit.
TTYException MakeTTYException(const char* op, const char* reason,
                              PortOpenFault open_fault = PortOpenFault::NoFault);

struct TTY {
    // Platform handle: a file descriptor on POSIX, a HANDLE on Windows,
    // kept as an integer of pointer width.  TTY_INVALID_HANDLE while closed.
    intptr_t handle;
    // Replies of this session that checked out at another length than they
    // announced: how far the length field is still believed (exchange.h).
    int length_lies = 0;

    TTY();
    virtual ~TTY();
    TTY(const TTY&) = delete;
    TTY& operator=(const TTY&) = delete;

    // Opens `path` at `baud`, asking the driver for input and output queues
    // of `queue_size` bytes each (TTY_QUEUE_GUI or TTY_QUEUE_CLI; Windows
    // only, POSIX has no such request).  Closes any open port first.  On
    // failure prints "Error <path>\n" if the device cannot be opened, and
    // throws, with the kind of open failure in `open_fault`.
    void Connect(const char* path, uint32_t baud, uint32_t queue_size);
    // Closes the port if open.  Never throws.
    void Disconnect();
    // Writes all `count` bytes or closes the port and throws.
    void Write(const uint8_t* data, uint32_t count);
    // Reads one reply into `buffer` (at least TTY_READ_SIZE bytes), any
    // frame size, its length field believed.  Returns the byte count
    // 1..TTY_READ_SIZE, or TTY_NO_REPLY after TTY_READ_ATTEMPTS silent
    // attempts (the buffer is then untouched).
    int32_t Read(uint8_t* buffer);
    // Reads as Read does, judging the frame by `rule`; `*stray` receives the
    // bytes that came with it but belong to no frame.
    int32_t Read(uint8_t* buffer, const FrameRule& rule, StrayBytes* stray);
    // True while a port is open.
    bool IsOpen() const;
};

constexpr intptr_t TTY_INVALID_HANDLE = -1;

// How long a read under `rule` waits for further bytes when its `have`
// bytes at `bytes` are judged `scan`.
int TTY_WaitMs(const uint8_t* bytes, int32_t have, const FrameScan& scan, const FrameRule& rule);

// What SettleLine found on the line.
struct LineSettle {
    int32_t discarded;   // bytes of an earlier session read and thrown away
    bool busy;           // the line never went quiet within TTY_SETTLE_LIMIT_MS
};
// Reads and discards what arrives on the open `port` until the line has
// been quiet for TTY_SETTLE_QUIET_MS, for at most TTY_SETTLE_LIMIT_MS.
// Port failures throw as Read does.
LineSettle SettleLine(TTY& port);
// The clock SettleLine measures TTY_SETTLE_LIMIT_MS by: read once as it
// starts and once after each read.  The steady clock; a test may put one
// in its place that notes each reading.
extern std::chrono::steady_clock::time_point (*SettleClock)();
