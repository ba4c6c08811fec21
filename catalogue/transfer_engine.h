// Moving records between the instrument and the PC: the one read loop and
// the one write loop that both programs run.
//
// How this works: ReadRecords sends CMD_READ_RECORDS for `count` records
// from a 1-based record and takes them in one by one; each record frame is
// checked, handed to the caller's sink and acknowledged with CMD_CONTINUE.
// WriteRecords asks its source for the record of each position, sends its
// CMD_WRITE_RECORD frame and reads the reply.  What a program shows of a
// transfer (dots and lines in the console; the bar, boxes and log in the
// window) is behind TransferView: the loops tell it what happened and it
// says whether to go on; the texts stay each program's own.
//
// A reply is one of: no answer (the transfer ends), damaged (whole by its
// length, its checksum fails: the view decides whether the transfer goes
// on), cut (a frame began and its bytes stopped for TTY_STALL_LIMIT_MS:
// the transfer ends, OutOfStep), one that checks out but is not the reply
// asked for (the transfer ends: WrongReply), or the one asked for.  Each
// record is acknowledged only once its frame has come whole, and each
// write is sent only once the last one's reply has, so the PC never runs
// ahead of the instrument.  In a read the reply asked for is a whole
// FRAME_RECORD_SIZE-byte record frame: a short frame, a frame of another
// kind, or a record frame whose understated length field happens to check
// out at the shorter length is never a record, since taking the next
// frame as this record would shift every record after it.  In a write
// only the reply's checksum is defined, so any frame that checks out
// confirms the write except a whole record frame, which is the rest of a
// read and never a confirmation.  Bytes that came with a reply but belong
// to no frame are shown to the view (Stray) for that reply only; in a read
// they also end the transfer (OutOfStep) before the record that came with
// them is taken, since the next frame could then be any record's.  Positions
// (the words record, index and position as record.h says) count from 0
// within one transfer; the 1-based record a position stands for is `first + position` in a read and the record the source names in a
// write.  A record frame is read as complete at its fixed
// FRAME_RECORD_SIZE bytes whatever its length field says.  A port failure
// is TTYException and passes through; the tally shows how far the transfer
// got.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devlink/exchange.h"
#include "record_frame.h"

// How both programs' lines name the record `record` (1-based) whose frame
// came at `position` of the transfer: "Запись 3 (кадр 002)", the place in
// the three digits that the fixed "Запись 002 - КС НЕ совпадают" report
// counts it by (docs/files-and-statuses.md, "Record numbers in the
// reports").  Writes it into `buf` (`size` bytes, RECORD_FRAME_LABEL_SIZE
// hold any) and returns `buf`.
constexpr size_t RECORD_FRAME_LABEL_SIZE = 64;
const char* RecordFrame(char* buf, size_t size, int32_t record, uint32_t position);

// Reads one record frame (after the request or an acknowledgement).
Exchange ReadRecordReply(TTY& port, uint8_t* reply);

// The port and the buffers a transfer works with.
struct TransferPort {
    TTY& port;
    uint8_t* send;    // at least FRAME_WRITE_SIZE bytes: every frame is built in it
    uint8_t* reply;   // TTY_READ_SIZE bytes: every reply is read into it
};

// How a transfer ended.
enum class TransferEnd {
    Done,         // every position was taken
    NoAnswer,     // the instrument stopped answering
    Damaged,      // a damaged reply that the view would not go on after
    WrongReply,   // a reply that checked out but is not the one asked for
    OutOfStep,    // a cut frame, or in a read bytes that belong to no frame
    Stopped,      // the view asked to stop (a stop signal)
    SinkFailed    // the sink could not take a record (a file write failed)
};

// How far a transfer got.
struct TransferTally {
    TransferEnd end = TransferEnd::Done;
    uint32_t taken = 0;       // positions dealt with (written, read or skipped)
    uint32_t answered = 0;    // replies that arrived, damaged and wrong ones included
    uint32_t confirmed = 0;   // replies asked for that checked out (a read: records stored)
    uint32_t damaged = 0;     // replies that failed the checksum check
    int32_t pending = -1;     // 1-based record whose reply is awaited, or -1
};

// What a program shows of a transfer.  `bytes` is the reply as received
// (ex.count of them).
class TransferView {
public:
    virtual ~TransferView() = default;
    // Asked before each position: true ends the transfer (Stopped).
    virtual bool StopNow() { return false; }
    // Bytes that belong to no frame came with the reply at `position`.
    virtual void Stray(uint32_t position, int32_t record, const Exchange& ex) = 0;
    // No reply at `position`.
    virtual void NoAnswer(uint32_t position, int32_t record) = 0;
    // The reply at `position` failed the checksum check.  Returns true to
    // go on as if it were good.
    virtual bool Damaged(uint32_t position, int32_t record, const Exchange& ex, const uint8_t* bytes) = 0;
    // The reply at `position` checked out but is not the one asked for: in
    // a read no whole record frame, in a write a record frame.
    virtual void WrongReply(uint32_t position, int32_t record, const Exchange& ex, const uint8_t* bytes) = 0;
    // The transfer cannot tell which record the next bytes belong to: the
    // reply at `position` was cut (ex.result Reply::Cut, ex.count bytes of
    // it came), or in a read bytes that belong to no frame came with it.
    virtual void OutOfStep(uint32_t position, int32_t record, const Exchange& ex) = 0;
    // Position `position` is done (its record stored, or its reply read).
    virtual void Progress(uint32_t position) = 0;
};

// Where a read puts its records.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Takes the record read at `position`.  False ends the read (SinkFailed).
    virtual bool Take(uint32_t position, const CableRecord& r) = 0;
};

// Where a write takes its records from.
struct WriteItem {
    int32_t record;          // 1-based record to write
    const CableRecord* r;    // its fields (the name is padded in the frame)
    uint8_t metal_index;
};
// What a source has for a position.
enum class SourceItem {
    Write,   // the record in the item is to be written
    Skip,    // nothing for this position (counted as taken)
    End      // no more positions
};
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The record for `position`, in `*item` when Write.
    virtual SourceItem Next(uint32_t position, WriteItem* item) = 0;
};

// Reads `count` records from the 1-based record `first` (both within the
// instrument's list) into `sink`.  `*tally` is kept up to date as it goes.
void ReadRecords(TransferPort link, int32_t first, uint32_t count, RecordSink& sink,
                 TransferView& view, TransferTally* tally);
// Writes up to `count` positions from `source`.
void WriteRecords(TransferPort link, uint32_t count, RecordSource& source, TransferView& view,
                  TransferTally* tally);
