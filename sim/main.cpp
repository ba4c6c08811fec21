// vist_sim: the simulated instrument on a pseudo-terminal.
//
// How this works: the program opens a pseudo-terminal, keeps its own
// descriptor of the slave side (so the master never sees the line go away
// when a client closes the port between runs), prints the slave's path as
// the first line of standard output and then serves: it waits with ppoll
// for bytes on the master, hands them to the protocol core (instrument.h)
// and writes each reply the core produces, paced like the real line at
// 115200 baud (10 bits a byte) behind a USB bridge, on an absolute
// schedule: the reply starts when the request's last byte would have
// reached the instrument (the request's own time on the line after it was
// read), byte b reaches the PC (b + 1) byte times later, and the bytes are
// handed over in packets of up to 64, each when its last byte is due.
// Pauses (a fixed one after byte K of every reply, random ones with
// --jitter, one before a stray copy) push the rest of the schedule back by
// their length and end the packet they fall in.  A late wake-up never
// accumulates: every packet is due at its own time from the reply's start.
// SIGTERM and SIGINT are blocked except inside
// ppoll, so they end the program only between frames; it then removes its
// link and exits 0.  A hang-up fault closes the line and exits 3.  When
// allowed, the program runs at a real-time priority so that its packets
// keep their spacing on a busy machine.
//
// Options are listed in Usage below.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/catfile.h"
#include "devlink/trace.h"
#include "instrument.h"

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_HANGUP = 3;
constexpr size_t PACKET = 64;
constexpr long long LINE_BAUD = 115200;
constexpr long long BITS_PER_BYTE = 10;
// A reply, a stray copy of it, and the pauses one reply may carry.
constexpr size_t STREAM_MAX = 2 * FRAME_RECORD_SIZE;
constexpr size_t PAUSES_MAX = STREAM_MAX / PACKET + 3;
// --jitter pauses one packet in JITTER_ODDS.
constexpr uint64_t JITTER_ODDS = 4;
constexpr unsigned long PAUSE_MS_MAX = 10000;
// A frame that stays incomplete this long was abandoned by its sender.
constexpr int PARTIAL_TIMEOUT_MS = 300;
// A modest real-time priority: above every normal process, below the
// kernel's own threads.
constexpr int RT_PRIORITY = 10;
// How often an idle line is made shareable again (see ReleaseExclusive).
constexpr int IDLE_TICK_MS = 1000;

struct Options {
    const char* link = nullptr;
    SimIdentity identity{1234, 2, 15};
    const char* records = nullptr;
    uint32_t count = CATALOGUE_SLOTS;
    const char* save = nullptr;
    const char* frames = nullptr;
    bool pace = true;
    bool round_trip = false;
    SimFaults faults;
    unsigned long pause_after = 0;   // pause after this many bytes of every reply...
    unsigned long pause_ms = 0;      // ...for this long (0: none)
    unsigned long jitter_ms = 0;     // random pauses of up to this long (0: none)
    unsigned long long seed = 1;
    unsigned long extra_gap_ms = 0;  // pause before the stray copy
};

struct Line {
    int master = -1;
    int slave = -1;   // our own descriptor of the slave side
    char path[PATH_MAX] = {};
    const char* link = nullptr;
};

volatile sig_atomic_t StopRequested = 0;   // the stop signal's number

void OnStopSignal(int signo) { StopRequested = signo; }

void Usage(FILE* to) {
    std::fputs(
        "usage: vist_sim [options]\n"
        "  --link PATH          also make PATH a symlink to the line\n"
        "  --serial N           serial number 0..999999 (1234)\n"
        "  --fw M.mmm           firmware version (2.015)\n"
        "  --records FILE       catalogue from a catalogue file\n"
        "  --count N            records of the built-in set 0..999 (999)\n"
        "  --round-trip-set     the catalogue of FillRoundTripCatalogue instead\n"
        "  --save FILE          rewrite FILE after every stored write\n"
        "  --frames FILE        append every frame received and sent to FILE, one trace line each\n"
        "  --no-pace            write each reply at once\n"
        "  --bad-open-reply     damage the reply to the opening frame\n"
        "  --silent-open        do not answer the opening frame\n"
        "  --bad-ident-reply    damage the identification reply\n"
        "  --silent-ident       do not send the identification reply\n"
        "  --bad-record K       damage record frame K of a read\n"
        "  --short-record K     cut record frame K of a read to 300 bytes\n"
        "  --bad-write-reply K  damage the reply to write K\n"
        "  --wrong-write K      store write K with a diameter 1 mm too large\n"
        "  --silent-from K      no reply from record/write K on\n"
        "  --hangup-at K        close the line and exit 3 when record/write K is due\n"
        "  --length-off N       every reply announces N more payload bytes (N may be < 0)\n"
        "  --pause-after B:MS   pause MS ms after the first B bytes of every reply\n"
        "  --jitter MS          pause 1..MS ms inside one packet in 4 of every reply\n"
        "  --seed N             seed of the --jitter pauses (1)\n"
        "  --extra-after K:N    follow the reply to record/write K with its first N bytes\n"
        "  --extra-gap MS       send those bytes MS ms after the reply (0: right after)\n"
        "  --help               this text\n"
        "K counts from 0 within a read, and writes since the opening frame.\n",
        to);
}

// Parses all of `text` as a decimal number no greater than `max`.
bool ParseUnsigned(const char* text, unsigned long max, unsigned long* out) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > max) return false;
    *out = v;
    return true;
}

// Parses "M.mmm": one major digit, a point, three minor digits.
bool ParseFirmware(const char* text, SimIdentity* id) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text == nullptr || std::strlen(text) != 5 || text[1] != '.') return false;
    if (!digit(text[0]) || !digit(text[2]) || !digit(text[3]) || !digit(text[4])) return false;
    id->fw_major = static_cast<uint8_t>(text[0] - '0');
    id->fw_minor = static_cast<uint16_t>((text[2] - '0') * 100 + (text[3] - '0') * 10 +
                                         (text[4] - '0'));
    return true;
}

// Parses "A:B", two decimal numbers no greater than `max_a` and `max_b`.
bool ParsePair(const char* text, unsigned long max_a, unsigned long max_b, unsigned long* a,
               unsigned long* b) {
    const char* colon = text ? std::strchr(text, ':') : nullptr;
    if (colon == nullptr || static_cast<size_t>(colon - text) >= 16) return false;
    char first[16];
    std::memcpy(first, text, static_cast<size_t>(colon - text));
    first[colon - text] = '\0';
    return ParseUnsigned(first, max_a, a) && ParseUnsigned(colon + 1, max_b, b);
}

// Parses a signed amount -1000..1000.
bool ParseOffset(const char* text, int32_t* out) {
    unsigned long v = 0;
    if (text == nullptr) return false;
    bool negative = *text == '-';
    if (!ParseUnsigned(text + (negative || *text == '+' ? 1 : 0), 1000, &v)) return false;
    *out = negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
    return true;
}

// Parses a fault position K.
bool ParsePosition(const char* text, int32_t* k) {
    unsigned long v = 0;
    if (!ParseUnsigned(text, INT32_MAX, &v)) return false;
    *k = static_cast<int32_t>(v);
    return true;
}

// Sets the flag option `name`.  Returns false when there is none such.
bool SetFlag(const char* name, Options* o) {
    struct { const char* name; bool* flag; bool value; } const flags[] = {
        {"--no-pace", &o->pace, false},
        {"--round-trip-set", &o->round_trip, true},
        {"--bad-open-reply", &o->faults.bad_open_reply, true},
        {"--silent-open", &o->faults.silent_open, true},
        {"--bad-ident-reply", &o->faults.bad_ident_reply, true},
        {"--silent-ident", &o->faults.silent_ident, true},
    };
    for (const auto& f : flags)
        if (std::strcmp(name, f.name) == 0) {
            *f.flag = f.value;
            return true;
        }
    return false;
}

// Sets the fault position option `name` to `value`.  Returns false when
// there is no such option or the value is not a position.
bool SetPosition(const char* name, const char* value, Options* o) {
    struct { const char* name; int32_t* k; } const positions[] = {
        {"--bad-record", &o->faults.bad_record},
        {"--short-record", &o->faults.short_record},
        {"--bad-write-reply", &o->faults.bad_write_reply},
        {"--wrong-write", &o->faults.wrong_write},
        {"--silent-from", &o->faults.silent_from},
        {"--hangup-at", &o->faults.hangup_at},
    };
    for (const auto& p : positions)
        if (std::strcmp(name, p.name) == 0) return ParsePosition(value, p.k);
    return false;
}

// Sets the option `name` that takes `value`.  Returns false when the
// option is unknown or the value bad.
bool SetValue(const char* name, const char* value, Options* o) {
    unsigned long v = 0;
    if (value == nullptr) return false;
    if (std::strcmp(name, "--link") == 0) o->link = value;
    else if (std::strcmp(name, "--records") == 0) o->records = value;
    else if (std::strcmp(name, "--save") == 0) o->save = value;
    else if (std::strcmp(name, "--frames") == 0) o->frames = value;
    else if (std::strcmp(name, "--fw") == 0) return ParseFirmware(value, &o->identity);
    else if (std::strcmp(name, "--serial") == 0) {
        if (!ParseUnsigned(value, 999999, &v)) return false;
        o->identity.serial = static_cast<uint32_t>(v);
    } else if (std::strcmp(name, "--count") == 0) {
        if (!ParseUnsigned(value, CATALOGUE_SLOTS, &v)) return false;
        o->count = static_cast<uint32_t>(v);
    } else if (std::strcmp(name, "--length-off") == 0) {
        return ParseOffset(value, &o->faults.length_off);
    } else if (std::strcmp(name, "--pause-after") == 0) {
        return ParsePair(value, STREAM_MAX, PAUSE_MS_MAX, &o->pause_after, &o->pause_ms);
    } else if (std::strcmp(name, "--jitter") == 0) {
        return ParseUnsigned(value, PAUSE_MS_MAX, &o->jitter_ms);
    } else if (std::strcmp(name, "--seed") == 0) {
        if (!ParseUnsigned(value, ULONG_MAX, &v)) return false;
        o->seed = v;
    } else if (std::strcmp(name, "--extra-gap") == 0) {
        return ParseUnsigned(value, PAUSE_MS_MAX, &o->extra_gap_ms);
    } else if (std::strcmp(name, "--extra-after") == 0) {
        unsigned long k = 0;
        if (!ParsePair(value, INT32_MAX, FRAME_RECORD_SIZE, &k, &v) || v == 0) return false;
        o->faults.extra_at = static_cast<int32_t>(k);
        o->faults.extra_len = v;
    } else {
        return SetPosition(name, value, o);
    }
    return true;
}

// Reads the command line into `o`.  Returns false (after a message) on a
// bad one.
bool ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        if (SetFlag(argv[i], o)) continue;
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!SetValue(argv[i], value, o)) {
            std::fprintf(stderr, "vist_sim: bad option or value: %s%s%s\n", argv[i],
                         value ? " " : "", value ? value : "");
            return false;
        }
        ++i;
    }
    return true;
}

void Fail(const char* what) {
    std::fprintf(stderr, "vist_sim: %s: %s\n", what, std::strerror(errno));
}

// Opens the pseudo-terminal, raw, with our own slave descriptor.  Returns
// false (after a message) on failure.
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
    cfmakeraw(&t);
    if (tcsetattr(line->slave, TCSANOW, &t) != 0) return Fail("tcsetattr"), false;
    int flags = fcntl(line->master, F_GETFL);
    if (flags < 0 || fcntl(line->master, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail("fcntl"), false;
    return true;
}

// Makes `link` a symlink to the line, replacing an existing symlink.
bool MakeLink(Line* line, const char* link) {
    struct stat st{};
    if (lstat(link, &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "vist_sim: %s exists and is no symlink\n", link);
            return false;
        }
        if (unlink(link) != 0) return Fail(link), false;
    }
    if (symlink(line->path, link) != 0) return Fail(link), false;
    line->link = link;
    return true;
}

// Removes our link (if it still points to the line) and closes the line.
void CloseLine(Line* line) {
    if (line->link != nullptr) {
        char target[PATH_MAX];
        ssize_t n = readlink(line->link, target, sizeof target - 1);
        if (n >= 0) {
            target[n] = '\0';
            if (std::strcmp(target, line->path) == 0) unlink(line->link);
        }
        line->link = nullptr;
    }
    if (line->master >= 0) close(line->master);
    if (line->slave >= 0) close(line->slave);
    line->master = line->slave = -1;
}

// Waits for `events` on `fd` with the stop signals let through.  Returns
// the poll result (0 on timeout, -1 on a signal or error).
int WaitFor(int fd, short events, int timeout_ms, const sigset_t& open_mask) {
    pollfd p{fd, events, 0};
    timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    return ppoll(&p, 1, timeout_ms < 0 ? nullptr : &ts, &open_mask);
}

// Writes all `n` bytes to the master.  Returns false on an error or a stop.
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

// The time `ns` nanoseconds after `t0`.
timespec After(const timespec& t0, long long ns) {
    long long total = t0.tv_nsec + ns;
    timespec t{t0.tv_sec + static_cast<time_t>(total / 1000000000LL),
               static_cast<long>(total % 1000000000LL)};
    return t;
}

// Time the first `bytes` bytes take on the line.
long long LineNs(size_t bytes) {
    return static_cast<long long>(bytes) * BITS_PER_BYTE * 1000000000LL / LINE_BAUD;
}

// A pause before byte `at` of a reply's stream.
struct Pause {
    size_t at;
    long long ns;
};

// The pauses of one reply's stream, in order of `at`.
struct Pauses {
    Pause list[PAUSES_MAX];
    size_t count = 0;
    void Add(size_t at, unsigned long ms) {
        if (count == PAUSES_MAX || ms == 0) return;
        size_t i = count++;
        for (; i > 0 && list[i - 1].at > at; --i) list[i] = list[i - 1];
        list[i] = {at, static_cast<long long>(ms) * 1000000LL};
    }
};

// xorshift64*: the --jitter pauses, the same for the same seed.
uint64_t JitterState = 1;
uint64_t NextRandom() {
    JitterState ^= JitterState >> 12;
    JitterState ^= JitterState << 25;
    JitterState ^= JitterState >> 27;
    return JitterState * 0x2545F4914F6CDD1DULL;
}

// The pauses of a reply of `reply_len` bytes followed by a stray copy
// (`stream_len` bytes in all).
Pauses PlanPauses(const Options& o, size_t reply_len, size_t stream_len) {
    Pauses p;
    if (o.pause_after < reply_len) p.Add(o.pause_after, o.pause_ms);
    if (stream_len > reply_len) p.Add(reply_len, o.extra_gap_ms);
    if (o.jitter_ms == 0) return p;
    for (size_t packet = 0; packet * PACKET < reply_len; ++packet) {
        if (NextRandom() % JITTER_ODDS != 0) continue;
        size_t first = packet * PACKET, room = reply_len - first < PACKET ? reply_len - first : PACKET;
        size_t at = first + NextRandom() % room;
        p.Add(at == 0 ? 1 : at, 1 + static_cast<unsigned long>(NextRandom() % o.jitter_ms));
    }
    return p;
}

// Writes the `n` bytes of a reply's stream on the schedule from `t0` (see
// the top of this file).  Unpaced, every byte is due at once and only the
// pauses take time.
bool WriteStream(int fd, const uint8_t* p, size_t n, const timespec& t0, const Pauses& pauses,
                 bool pace, const sigset_t& open_mask) {
    long long paused = 0;
    size_t next = 0;
    for (size_t off = 0; off < n;) {
        for (; next < pauses.count && pauses.list[next].at <= off; ++next) paused += pauses.list[next].ns;
        size_t end = pace && n - off > PACKET ? off + PACKET : n;
        if (next < pauses.count && pauses.list[next].at < end) end = pauses.list[next].at;
        timespec at = After(t0, paused + (pace ? LineNs(end) : 0));
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
        if (!WriteAll(fd, p + off, end - off, open_mask)) return false;
        off = end;
    }
    return true;
}

// --- Frame log ----------------------------------------------------------

// When the program started: the log's times count from it.
timespec MonotonicNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}
const timespec Started = MonotonicNow();

// Appends `frame` to the log as one trace line (trace.h), the same line
// the programs on the PC write.
void LogFrame(FILE* log, TraceDir dir, const uint8_t* frame, size_t n) {
    if (log == nullptr) return;
    static char text[TRACE_LINE_MAX];
    const timespec now = MonotonicNow();
    const long long ms = (now.tv_sec - Started.tv_sec) * 1000LL + (now.tv_nsec - Started.tv_nsec) / 1000000;
    FormatTraceLine(text, sizeof text, static_cast<unsigned long>(ms), dir, frame, n);
    std::fprintf(log, "%s\n", text);
    std::fflush(log);
}

// --- Saving the catalogue ---------------------------------------------

// Formatted record lines, kept so that a save after each write formats
// only the slot that changed.
char SavedLines[CATALOGUE_SLOTS][CATLINE_MAX];
size_t SavedLength[CATALOGUE_SLOTS];
bool SavedValid[CATALOGUE_SLOTS];

// Writes the record line of `slot` (formatted anew if it changed) to `f`.
bool WriteSlot(FILE* f, uint32_t slot) {
    if (!SavedValid[slot]) {
        SavedLength[slot] = FormatRecordLine(SavedLines[slot], CATLINE_MAX, Catalogue.records[slot]);
        if (SavedLength[slot] == 0) return WriteRecordLine(f, Catalogue.records[slot]);
        SavedValid[slot] = true;
    }
    return std::fwrite(SavedLines[slot], 1, SavedLength[slot], f) == SavedLength[slot] &&
           std::fputs("\r\n", f) >= 0;
}

// Rewrites `path` as a catalogue file of slots 0..Catalogue.count-1,
// through a temporary file that replaces it.  Returns false on failure.
bool SaveCatalogue(const char* path) {
    char tmp[PATH_MAX];
    int n = std::snprintf(tmp, sizeof tmp, "%s.tmp", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof tmp) return false;
    FILE* f = std::fopen(tmp, "wb");
    if (f == nullptr) return Fail(tmp), false;
    bool ok = WriteHeader(f);
    for (uint32_t slot = 0; ok && slot < Catalogue.count; ++slot) ok = WriteSlot(f, slot);
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tmp, path) == 0) return true;
    Fail(path);
    std::remove(tmp);
    return false;
}

// --- Serving ------------------------------------------------------------

struct Server {
    Line line;
    Instrument sim;
    Options options;
    FILE* frames = nullptr;
    sigset_t open_mask;
};

const char* KindName(SimFrame kind) {
    switch (kind) {
    case SimFrame::Opening: return "opening frame";
    case SimFrame::Continue: return "CMD_CONTINUE";
    case SimFrame::ReadRecords: return "CMD_READ_RECORDS";
    case SimFrame::WriteRecord: return "CMD_WRITE_RECORD";
    case SimFrame::Unknown: return "unknown frame";
    case SimFrame::BadChecksum: return "frame with a bad checksum";
    }
    return "frame";
}

// Sends the reply of `a` (and its stray copy), the request having been
// read at `received`.
bool SendReply(Server* s, const SimAction& a, const timespec& received) {
    static uint8_t stream[STREAM_MAX];
    std::memcpy(stream, a.reply, a.reply_len);
    std::memcpy(stream + a.reply_len, a.reply, a.extra_len);
    const size_t n = a.reply_len + a.extra_len;
    const bool pace = s->options.pace;
    const timespec t0 = After(received, pace ? LineNs(a.frame_len) : 0);
    return WriteStream(s->line.master, stream, n, t0, PlanPauses(s->options, a.reply_len, n), pace,
                       s->open_mask);
}

// Carries out one action of the core, whose frame was read at `received`.
// Returns false when serving ends (`*status` then holds the exit status).
bool Carry(Server* s, const SimAction& a, const timespec& received, int* status) {
    LogFrame(s->frames, TraceDir::ToInstrument, a.frame, a.frame_len);
    if (a.dropped > 0) std::fprintf(stderr, "vist_sim: %zu garbage bytes dropped\n", a.dropped);
    if (a.kind == SimFrame::BadChecksum || a.kind == SimFrame::Unknown)
        std::fprintf(stderr, "vist_sim: %s (%zu bytes) ignored\n", KindName(a.kind), a.frame_len);
    if (a.hang_up) {
        std::fprintf(stderr, "vist_sim: hanging up\n");
        *status = EXIT_HANGUP;
        return false;
    }
    if (a.stored >= 0 && s->options.save != nullptr) {
        SavedValid[a.stored] = false;
        SaveCatalogue(s->options.save);
    }
    if (a.reply_len == 0) return true;
    LogFrame(s->frames, TraceDir::FromInstrument, a.reply, a.reply_len);
    bool ok = SendReply(s, a, received);
    if (!ok) *status = EXIT_FAILURE;
    return ok;
}

// A client that takes the port with TIOCEXCL leaves the flag set when it
// closes, because our own slave descriptor keeps the terminal alive; the
// next client (unless privileged) would then get EBUSY.  Clearing it after
// every frame and on idle ticks lets client runs follow each other.
void ReleaseExclusive(const Line& line) { ioctl(line.slave, TIOCNXCL); }

// Feeds `n` bytes, read at `received`, to the core and carries out what it
// does.
bool Feed(Server* s, const uint8_t* bytes, size_t n, const timespec& received, int* status) {
    SimAction a{};
    while (n > 0) {
        size_t took = SimPush(&s->sim, bytes, n);
        bytes += took;
        n -= took;
        while (SimNext(&s->sim, &a)) {
            ReleaseExclusive(s->line);
            if (!Carry(s, a, received, status)) return false;
        }
    }
    return true;
}

// Serves until a stop signal or a hang-up.  Returns the exit status.
int Serve(Server* s) {
    uint8_t buf[512];
    int status = EXIT_SUCCESS;
    while (!StopRequested) {
        int timeout = s->sim.rx_len > 0 ? PARTIAL_TIMEOUT_MS : IDLE_TICK_MS;
        int r = WaitFor(s->line.master, POLLIN, timeout, s->open_mask);
        if (r < 0 && errno != EINTR) return Fail("ppoll"), EXIT_FAILURE;
        if (r == 0) {
            ReleaseExclusive(s->line);
            if (s->sim.rx_len > 0)
                std::fprintf(stderr, "vist_sim: incomplete frame of %zu bytes dropped\n",
                             SimDropPartial(&s->sim));
            continue;
        }
        if (r < 0) continue;
        ssize_t got = read(s->line.master, buf, sizeof buf);
        timespec received{};
        clock_gettime(CLOCK_MONOTONIC, &received);
        if (got < 0 && errno != EAGAIN && errno != EINTR) return Fail("read"), EXIT_FAILURE;
        if (got == 0) {   // never while our slave descriptor is open
            std::fprintf(stderr, "vist_sim: the line has gone\n");
            return EXIT_FAILURE;
        }
        if (got > 0 && !Feed(s, buf, static_cast<size_t>(got), received, &status) && !StopRequested)
            return status;
    }
    return EXIT_SUCCESS;
}

// Blocks the stop signals and installs their handler; `open_mask` gets
// the mask under which they are let through.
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
    sigdelset(open_mask, SIGTERM);
    sigdelset(open_mask, SIGINT);
}

// Asks for real-time scheduling, so that packets leave on time even on a
// busy machine: a packet more than a few milliseconds late makes a client
// that waits for a quiet line take half a reply.  Without the privilege
// the line is served at normal priority.
void RaisePriority() {
    sched_param sp{};
    sp.sched_priority = RT_PRIORITY;
    if (sched_setscheduler(0, SCHED_FIFO, &sp) != 0)
        std::fprintf(stderr, "vist_sim: no real-time scheduling (%s); packets may be late\n",
                     std::strerror(errno));
}

// Fills the catalogue from the file or the built-in set.
bool LoadRecords(const Options& o) {
    if (o.round_trip) {
        FillRoundTripCatalogue();
        return true;
    }
    if (o.records == nullptr) {
        FillBuiltinCatalogue(o.count);
        return true;
    }
    if (LoadCatalogueFile(o.records).opened) return true;
    std::fprintf(stderr, "vist_sim: cannot open %s\n", o.records);
    return false;
}

Server TheServer;

}  // namespace

int main(int argc, char** argv) {
    Server* s = &TheServer;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Usage(stdout), EXIT_SUCCESS;
    if (!ParseArgs(argc, argv, &s->options)) return Usage(stderr), EXIT_USAGE;
    if (!LoadRecords(s->options)) return EXIT_USAGE;
    SetUpSignals(&s->open_mask);
    if (s->options.pace) RaisePriority();
    if (!OpenLine(&s->line) || (s->options.link && !MakeLink(&s->line, s->options.link))) {
        CloseLine(&s->line);
        return EXIT_FAILURE;
    }
    if (s->options.frames != nullptr) {
        s->frames = std::fopen(s->options.frames, "a");
        if (s->frames == nullptr) {
            Fail(s->options.frames);
            CloseLine(&s->line);
            return EXIT_USAGE;
        }
    }
    SimInit(&s->sim, s->options.identity, s->options.faults);
    JitterState = (s->options.seed ^ 0x9E3779B97F4A7C15ULL) | 1;
    std::printf("%s\n", s->line.path);
    std::fflush(stdout);
    int status = Serve(s);
    CloseLine(&s->line);
    if (s->frames != nullptr) std::fclose(s->frames);
    return status;
}
