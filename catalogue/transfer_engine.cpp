// The read and write loops of both programs.
#include "transfer_engine.h"

#include <cstdio>

const char* RecordFrame(char* buf, size_t size, int32_t record, uint32_t position) {
    std::snprintf(buf, size, "Запись %d (кадр %03u)", record, static_cast<unsigned>(position));
    return buf;
}

Exchange ReadRecordReply(TTY& port, uint8_t* reply) {
    return ReadReply(port, reply, static_cast<int32_t>(FRAME_RECORD_SIZE));
}

namespace {

void Send(TransferPort link, size_t len) { link.port.Write(link.send, static_cast<uint32_t>(len)); }

// Whether a reply that checked out holds a whole record frame.
bool IsRecordFrame(const Exchange& ex) { return ex.count == static_cast<int32_t>(FRAME_RECORD_SIZE); }

// Deals with the reply `ex` at `position`, which is the reply asked for
// when it checks out and `fits`; returns false when the transfer ends there
// (`tally->end` says why).  The record stays pending while no reply of its
// own has come: none, or another one in its place.  A cut frame, and in a
// read any byte that belongs to no frame, leave the line out of step: the
// next bytes could belong to any record, so the transfer ends.
bool JudgeReply(TransferPort link, const Exchange& ex, bool fits, bool reading, uint32_t position,
                int32_t record, TransferView& view, TransferTally* tally) {
    if (HasStray(ex)) view.Stray(position, record, ex);
    if (ex.result == Reply::NoAnswer) {
        view.NoAnswer(position, record);
        tally->end = TransferEnd::NoAnswer;
        return false;
    }
    ++tally->answered;
    if (ex.result == Reply::Cut || (reading && HasStray(ex))) {
        view.OutOfStep(position, record, ex);
        tally->end = TransferEnd::OutOfStep;
        return false;
    }
    if (ex.result == Reply::Bad) {
        tally->pending = -1;
        ++tally->damaged;
        if (view.Damaged(position, record, ex, link.reply)) return true;
        tally->end = TransferEnd::Damaged;
        return false;
    }
    if (!fits) {
        view.WrongReply(position, record, ex, link.reply);
        tally->end = TransferEnd::WrongReply;
        return false;
    }
    tally->pending = -1;
    ++tally->confirmed;
    return true;
}

}  // namespace

void ReadRecords(TransferPort link, int32_t first, uint32_t count, RecordSink& sink,
                 TransferView& view, TransferTally* tally) {
    *tally = TransferTally{};
    Send(link, BuildReadRequest(link.send, first, static_cast<int32_t>(count)));
    for (uint32_t position = 0; position < count; ++position) {
        if (view.StopNow()) {
            tally->end = TransferEnd::Stopped;
            return;
        }
        const int32_t record_no = first + static_cast<int32_t>(position);
        tally->pending = record_no;
        const Exchange ex = ReadRecordReply(link.port, link.reply);
        if (!JudgeReply(link, ex, IsRecordFrame(ex), true, position, record_no, view, tally)) return;
        CableRecord record{};   // every byte defined, as a slot's copy compares
        DecodeRecordFrame(link.reply, ex.count, &record);
        if (!sink.Take(position, record)) {
            tally->end = TransferEnd::SinkFailed;
            return;
        }
        Send(link, BuildContinueFrame(link.send));
        ++tally->taken;
        view.Progress(position);
    }
}

void WriteRecords(TransferPort link, uint32_t count, RecordSource& source, TransferView& view,
                  TransferTally* tally) {
    *tally = TransferTally{};
    for (uint32_t position = 0; position < count; ++position) {
        if (view.StopNow()) {
            tally->end = TransferEnd::Stopped;
            return;
        }
        WriteItem item{0, nullptr, 0};
        const SourceItem got = source.Next(position, &item);
        if (got == SourceItem::End) return;
        if (got == SourceItem::Skip) {
            ++tally->taken;
            continue;
        }
        const size_t len = BuildWriteFrame(link.send, item.record - 1, *item.r, item.metal_index);
        tally->pending = item.record;
        const Exchange ex = WriteAndRead(link.port, link.send, len, link.reply);
        if (!JudgeReply(link, ex, !IsRecordFrame(ex), false, position, item.record, view, tally)) return;
        ++tally->taken;
        view.Progress(position);
    }
}
