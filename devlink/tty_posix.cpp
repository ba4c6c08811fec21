// The serial port on POSIX systems: termios.
//
// How this works: the device is opened with O_NOCTTY and O_NONBLOCK, taken
// exclusively (TIOCEXCL for other openers, flock for other programs that
// respect locks, root included), and set raw: 115200 baud, 8 data bits, no
// parity, one stop bit, no hardware or software flow control, HUPCL off.
// DTR and RTS are dropped; a pseudo-terminal has no modem lines, so that
// request may fail and is ignored.  Both queues are then flushed, so that
// bytes an earlier run left behind are not taken for a reply.  Reads wait
// with poll(): up to 25 attempts of 150 ms for the first byte, then for
// each further arrival as long as the frame check (tty.h) asks, taking all
// that is queued each time.  A hang-up (a USB bridge unplugged, the far end
// of a pseudo-terminal closed) is a port failure.
//
// A device that cannot be opened is told by kind: missing (ENOENT, ENODEV,
// ENXIO: no node, or a node whose bridge has gone), denied (EACCES, EPERM)
// or busy.  Linux ttys are not exclusive by themselves, so busy is what
// the two locks show: open fails with EBUSY when another process set
// TIOCEXCL on the line (root passes that one), and flock fails when another
// process holds the lock, as our programs do while a port is open.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "trace.h"
#include "tty.h"
#include "tty_platform.h"

namespace {

int Fd(const TTY& t) { return static_cast<int>(t.handle); }

// Closes the port and returns the exception to throw, with errno's text.
TTYException Fail(TTY& t, const char* op, int err) {
    t.Disconnect();
    return MakeTTYException(op, std::strerror(err));
}

// The kind of failure of an open that failed with `err`.
PortOpenFault OpenFaultOf(int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortOpenFault::Missing;
    case EACCES:
    case EPERM:
        return PortOpenFault::Denied;
    case EBUSY:
        return PortOpenFault::Busy;
    default:
        return PortOpenFault::Other;
    }
}

// Reports a device that cannot be taken and returns the exception to throw.
TTYException OpenFailed(TTY& t, const char* path, const char* op, int err) {
    t.Disconnect();
    std::printf("Error %s\n", path);
    std::fflush(stdout);
    return MakeTTYException(op, std::strerror(err), OpenFaultOf(err));
}

long NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Sets the line raw at `baud` (only 115200 and the common rates).  Returns
// 0 or an errno value.
int Configure(int fd, uint32_t baud) {
    termios tio;
    if (tcgetattr(fd, &tio) != 0) return errno;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    speed_t speed = baud == 9600 ? B9600 : baud == 57600 ? B57600 : B115200;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);   // no modem lines on a pseudo-terminal
    return 0;
}

// Waits up to `ms` for input.  Returns 1 when bytes wait, 0 on time-out,
// -1 with errno set on an error or a hang-up (errno EIO).
int WaitInput(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 0;
        if (p.revents & POLLIN) return 1;
        errno = (p.revents & POLLNVAL) ? EBADF : EIO;
        return -1;
    }
}

// Reads what is queued into buffer+have.  Returns bytes read (>0), or -1
// with errno set (EIO for a hang-up).
long ReadQueued(int fd, uint8_t* at, size_t room) {
    for (;;) {
        ssize_t r = read(fd, at, room);
        if (r > 0) return r;
        if (r == 0) { errno = EIO; return -1; }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        return -1;
    }
}

}  // namespace

void TTY::Disconnect() {
    if (!IsOpen()) return;
    ioctl(Fd(*this), TIOCNXCL);   // a line that others keep open is free again
    close(Fd(*this));
    handle = TTY_INVALID_HANDLE;
}

void TTY::Connect(const char* path, uint32_t baud, uint32_t /*queue_size*/) {
    Disconnect();
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw OpenFailed(*this, path, "open", errno);
    handle = fd;
    if (!isatty(fd)) throw OpenFailed(*this, path, "open", ENOTTY);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        throw OpenFailed(*this, path, "lock", errno == EWOULDBLOCK ? EBUSY : errno);
    ioctl(fd, TIOCEXCL);
    if (int err = Configure(fd, baud)) throw Fail(*this, "configure", err);
    // Bytes left over from an earlier run (a reply it never read) would be
    // taken for the first reply of this one.
    if (tcflush(fd, TCIOFLUSH) != 0) throw Fail(*this, "flush", errno);
    TraceStart();
}

void TTY::Write(const uint8_t* data, uint32_t count) {
    if (!IsOpen()) throw MakeTTYException("write", "port not open");
    TraceOut(data, count);
    uint32_t done = 0;
    long deadline = NowMs() + TTY_TIMEOUT_MS;
    while (done < count) {
        ssize_t r = write(Fd(*this), data + done, count - done);
        if (r > 0) { done += static_cast<uint32_t>(r); continue; }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN) throw Fail(*this, "write", errno);
        long left = deadline - NowMs();
        if (left <= 0) throw Fail(*this, "write", ETIMEDOUT);
        pollfd p{Fd(*this), POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            throw Fail(*this, "write", errno);
    }
}

bool TTYAwaitBytes(TTY& t, int ms) {
    const int w = WaitInput(Fd(t), ms);
    if (w < 0) throw Fail(t, "read", errno);
    return w > 0;
}

int32_t TTYReadWaiting(TTY& t, uint8_t* at, int32_t room) {
    const long r = ReadQueued(Fd(t), at, static_cast<size_t>(room));
    if (r < 0) throw Fail(t, "read", errno);
    return static_cast<int32_t>(r);
}
