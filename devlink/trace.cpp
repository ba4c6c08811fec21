// Frame readings, trace lines and the trace file.
#include "trace.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "frame.h"
#include "text/files.h"

// Describes protocol frames in words and logs them with time, direction and hex bytes. TraceStart
// resets the clock and opens the file; TraceFrame then has FormatTraceLine build a line, which
// gets its last field from FrameReading. The two formatting functions touch neither the file nor
// the clock, so they work with tracing off. TraceFile doubles as the on/off switch: TraceFrame
// writes to it unchecked, so callers test it first.
FILE* TraceFile = nullptr;

namespace {

std::chrono::steady_clock::time_point TraceClock = std::chrono::steady_clock::now();

// The length test comes first so that memcmp stays inside the buffer; it also guarantees ChecksOut
// a last byte to read.
bool HasSignature(const uint8_t* f, size_t n) {
    return n >= FRAME_ENVELOPE && std::memcmp(f, FRAME_SIGNATURE, sizeof FRAME_SIGNATURE) == 0;
}

// The last byte is the checksum of all the bytes before it.
bool ChecksOut(const uint8_t* f, size_t n) { return FrameChecksum(f, n - 1) == f[n - 1]; }

// The reading of a frame the PC sends, its signature checked already.  The
// PC's frames always hold the bytes their header announces.
int ReadingOut(const uint8_t* f, size_t n, char* out, size_t size) {
    // The announced length leaves out the envelope, so the two together must equal the bytes
    // given; this has to hold before fields are read by position.
    if (GetU16BE(f + FRAME_LENGTH_AT) + FRAME_ENVELOPE != n) return std::snprintf(out, size, "not a frame");
    const char* bad = ChecksOut(f, n) ? "" : ", checksum bad";
    if (n == FRAME_OPENING_SIZE) return std::snprintf(out, size, "opening frame%s", bad);
    const uint8_t cmd = f[FRAME_HEADER_SIZE];
    const bool two = n > FRAME_PARAM_AT + 4, one = n > FRAME_PARAM_AT + 2;   // and the checksum
    if (cmd == CMD_CONTINUE) return std::snprintf(out, size, "continue%s", bad);
    // The first parameter counts from 0 and is shown from 1: 0 prints as num 1. A frame too short
    // for both parameters falls through to the plain command text.
    if (cmd == CMD_READ_RECORDS && two)
        return std::snprintf(out, size, "read request num %u count %u%s",
                             GetU16BE(f + FRAME_PARAM_AT) + 1u, unsigned{GetU16BE(f + FRAME_PARAM_AT + 2)},
                             bad);
    if (cmd == CMD_WRITE_RECORD && one)
        return std::snprintf(out, size, "write record index %u%s", unsigned{GetU16BE(f + FRAME_PARAM_AT)},
                             bad);
    return std::snprintf(out, size, "command 0x%02X%s", unsigned{cmd}, bad);
}

}  // namespace

size_t FrameReading(const uint8_t* frame, size_t n, TraceDir dir, char* out, size_t size) {
    int len;
    if (dir == TraceDir::FromInstrument && n == 0)
        len = std::snprintf(out, size, "no reply");
    else if (!HasSignature(frame, n))
        len = std::snprintf(out, size, "not a frame");
    else if (dir == TraceDir::ToInstrument)
        len = ReadingOut(frame, n, out, size);
    else
        len = std::snprintf(out, size, "%s, checksum %s", n == FRAME_RECORD_SIZE ? "record frame" : "reply",
                            ChecksOut(frame, n) ? "ok" : "bad");
    if (len < 0) return 0;
    // snprintf returns the length it wanted, so a cut text is reported as the size - 1 characters
    // actually stored.
    return static_cast<size_t>(len) < size ? static_cast<size_t>(len) : size - 1;
}

size_t FormatTraceLine(char* out, size_t size, unsigned long ms, TraceDir dir, const uint8_t* frame,
                       size_t n) {
    if (size == 0) return 0;
    char reading[96];
    FrameReading(frame, n, dir, reading, sizeof reading);
    int head = std::snprintf(out, size, "%lu\t%s\t%lu\t", ms, dir == TraceDir::ToInstrument ? "PC->" : "PC<-",
                             static_cast<unsigned long>(n));
    size_t at = head < 0 ? 0 : static_cast<size_t>(head);
    // The head alone filled the buffer; going on would make size - at wrap around.
    if (at >= size) return size - 1;
    // Each byte takes three places; the reading and its tab must still fit.
    const size_t tail = std::strlen(reading) + 2;
    // Room for the reading is reserved before each byte. With size 40 and the reading "continue",
    // tail is 10, so hex is added only while at is 27 or less.
    for (size_t i = 0; i < n && at + 3 + tail <= size; ++i)
        at += static_cast<size_t>(std::snprintf(out + at, size - at, i ? " %02X" : "%02X", unsigned{frame[i]}));
    // The dash keeps the bytes column filled when there are none; the snprintf below supplies the
    // terminator.
    if (n == 0 && at + 1 + tail <= size) out[at++] = '-';
    int t = std::snprintf(out + at, size - at, "\t%s", reading);
    at += t < 0 ? 0 : static_cast<size_t>(t);
    return at < size ? at : size - 1;
}

namespace {
char TraceFault[512] = "";
}  // namespace

void TraceStart() {
    // The clock restarts before the early return, so times start from zero again even when the
    // file is already open.
    TraceClock = std::chrono::steady_clock::now();
    if (TraceFile) return;
    const std::string path = EnvText("VIST_TRACE");
    if (path.empty()) return;
    TraceFile = FileOpen(path.c_str(), "a");
    // TraceFile stays null after a failure, so the next TraceStart tries to open the file again.
    if (!TraceFile)
        std::snprintf(TraceFault, sizeof TraceFault,
                      "VIST_TRACE: файл '%s' не открывается для записи (%s) - протокол обмена не ведется",
                      path.c_str(), FileFailure());
    else
        TraceFault[0] = '\0';
}

// The pointer is to a static buffer, which a later TraceStart may rewrite.
const char* TraceOpenFault() { return TraceFault; }

void TraceFrame(TraceDir dir, const uint8_t* frame, size_t n) {
    char line[TRACE_LINE_MAX];
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - TraceClock);
    FormatTraceLine(line, sizeof line, static_cast<unsigned long>(ms.count()), dir, frame, n);
    std::fprintf(TraceFile, "%s\n", line);
    // Flushing each line keeps the trace complete up to the last frame if the program is killed.
    std::fflush(TraceFile);
}
