// The simulator's line: a pseudo-terminal and the stop signals.
#include "line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/record.h"
#include "fail.h"

// Holds the simulator's end of a pseudo-terminal and lets the stop signals in at chosen points
// only. SetUpSignals comes first, because the mask it hands back is the one WaitFor, WriteAll and
// WaitReopened give to ppoll. OpenLine then fills in both descriptors and the path, which MakeLink
// and CloseLine rely on. The handler just stores the signal's number here, and the loops read it
// to tell a stop from any other wake-up.
volatile sig_atomic_t StopRequested = 0;

namespace {

void OnStopSignal(int signo) { StopRequested = signo; }

}  // namespace

void SetUpSignals(sigset_t* open_mask) {
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigprocmask(SIG_BLOCK, &block, open_mask);
    // The old mask may already block these two, inherited from the parent process; left in, they
    // would never interrupt a wait.
    sigdelset(open_mask, SIGTERM);
    sigdelset(open_mask, SIGINT);
}


bool OpenLine(Line* line) {
    line->master = posix_openpt(O_RDWR | O_NOCTTY);
    if (line->master < 0) return Fail("posix_openpt"), false;
    if (grantpt(line->master) != 0 || unlockpt(line->master) != 0)
        return Fail("grantpt/unlockpt"), false;
    const char* name = ptsname(line->master);
    if (name == nullptr || CopyText(line->path, sizeof line->path, name) != std::strlen(name))
        return Fail("ptsname"), false;
    line->slave = open(line->path, O_RDWR | O_NOCTTY);
    if (line->slave < 0) return Fail(line->path), false;
    termios t{};
    if (tcgetattr(line->slave, &t) != 0) return Fail("tcgetattr"), false;
    // Without raw mode the terminal would echo bytes and translate or act on some of them, such as
    // 0x0D or 0x03, and spoil binary frames.
    cfmakeraw(&t);
    if (tcsetattr(line->slave, TCSANOW, &t) != 0) return Fail("tcsetattr"), false;
    // A blocking write on a full master would hang with the stop signals blocked; this way
    // WriteAll gets EAGAIN and waits in ppoll instead.
    int flags = fcntl(line->master, F_GETFL);
    if (flags < 0 || fcntl(line->master, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail("fcntl"), false;
    return true;
}

bool MakeLink(Line* line, const char* link) {
    struct stat st{};
    // lstat looks at the link itself, so one left dangling by an earlier run is found and
    // replaced.
    if (lstat(link, &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "vist_sim: %s exists and is no symlink\n", link);
            return false;
        }
        if (unlink(link) != 0) return Fail(link), false;
    }
    if (symlink(line->path, link) != 0) return Fail(link), false;
    // Only the pointer is kept, so the text must last until CloseLine.
    line->link = link;
    return true;
}

void CloseLine(Line* line) {
    if (line->link != nullptr) {
        char target[PATH_MAX];
        ssize_t n = readlink(line->link, target, sizeof target - 1);
        if (n >= 0) {
            target[n] = '\0';
            // Another simulator may have pointed the link at its own line since.
            if (std::strcmp(target, line->path) == 0) unlink(line->link);
        }
        line->link = nullptr;
    }
    if (line->master >= 0) close(line->master);
    if (line->slave >= 0) close(line->slave);
    line->master = line->slave = -1;
}

int WaitFor(int fd, short events, int timeout_ms, const sigset_t& open_mask) {
    pollfd p{fd, events, 0};
    // 1500 ms becomes 1 s and 500000000 ns; a negative timeout waits without limit.
    timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    return ppoll(&p, 1, timeout_ms < 0 ? nullptr : &ts, &open_mask);
}

bool WriteAll(int fd, const uint8_t* p, size_t n, const sigset_t& open_mask) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            return Fail("write"), false;
        } else if (WaitFor(fd, POLLOUT, -1, open_mask) < 0 && StopRequested) {
            return false;
        }
    }
    return true;
}

void ReleaseExclusive(const Line& line) { ioctl(line.slave, TIOCNXCL); }

bool TakenExclusively(const Line& line) {
    int exclusive = 0;
    return ioctl(line.slave, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

bool WaitReopened(const Line& line, const sigset_t& open_mask) {
    // Polled every millisecond, because taking the line exclusively is no event that ppoll could
    // report.
    const timespec tick{0, 1000000L};
    while (!StopRequested) {
        if (TakenExclusively(line)) return true;
        ppoll(nullptr, 0, &tick, &open_mask);
    }
    return false;
}
