// Reading the instrument's records in the window, and what the window
// shows of any transfer.
//
// How this works: a receive, the copy before a send and the check after it
// all read records 1..count through the transfer engine
// (catalogue/transfer_engine.h) with ReadInstrument, into a table of the caller's.
// WindowView is the window's side of every transfer, reads and sends
// alike: the bar starts empty, moves after each record and ends full when
// every record went through, the line under it says what the bar counts
// ("Чтение записей прибора перед передачей: 3 из 24"), and the toolkit
// then redraws and handles events (Fl::check); a missing or damaged reply, or one that is
// not the reply asked for (no record frame in a read, a record frame in a
// send), or a reply cut by a stalled line, is told in boxes and ends the
// transfer (a damaged frame of a read also by its record's number in the
// instrument, with what to do); bytes that belong to no frame are logged for each reply and
// counted, and one box at the end of the flow (ReportStrayReplies) tells
// how many replies brought them; in a read they end it too, since the
// next frame could then be any record's.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Progress.H>

#include <cstdint>
#include <string>

#include "catalogue/catwrite.h"
#include "catalogue/transfer_engine.h"

// The window's view of one transfer, with its bar going from 0 to
// `maximum` and the line under it saying "<what>: n из maximum"; `reading`
// for a read (a damaged frame then names its record and what to do), not
// for a send.  `done`, when given, marks the positions whose record went
// through.
class WindowView : public TransferView {
public:
    WindowView(Fl_Progress* bar, uint32_t maximum, const char* what, bool reading, SlotMarks* done = nullptr);
    void Stray(uint32_t position, int32_t record, const Exchange& ex) override;
    void NoAnswer(uint32_t position, int32_t record) override;
    bool Damaged(uint32_t position, int32_t record, const Exchange& ex, const uint8_t* bytes) override;
    void WrongReply(uint32_t position, int32_t record, const Exchange& ex, const uint8_t* bytes) override;
    void OutOfStep(uint32_t position, int32_t record, const Exchange& ex) override;
    void Progress(uint32_t position) override;

private:
    Fl_Progress* bar_;
    uint32_t maximum_;
    std::string what_;
    bool reading_;
    SlotMarks* done_;
    uint32_t progress_ = 0;
};

// Puts the bar `bar` at `value` and the line under it to `text` (the
// caption that belongs to the bar), and lets the toolkit redraw.
void ShowBar(Fl_Progress* bar, float value, const std::string& text);

// The port and buffers of the session (session.h) as a transfer's line.
TransferPort WindowPort();

// Reads `count` records from record 1 into `into`, each also written to
// `out` unless it is null, counting them in `*got` and showing the progress
// in `bar` as `what`; `filled`, unless it is null, marks each slot read.  A missing,
// damaged or unwritable record, or a reply that is no record frame, is
// reported and ends the read: returns false.  TTYException passes through.
bool ReadInstrument(uint32_t count, CableRecord* into, SlotMarks* filled, OutputFile* out, uint32_t* got,
                    Fl_Progress* bar, const char* what);

// Starts the count of replies with stray bytes for a new flow; at its end
// ReportStrayReplies shows the box when there were any.
void ResetStrayReplies();
void ReportStrayReplies();

// "<prefix>_N_<serial>_<HH-MM-SS>.txt" (the serial of Identity), or
// "<prefix>_<HH-MM-SS>.txt" when not `numbered`, with "_2", "_3" … before
// ".txt" when that file exists.
std::string TimedFileName(const char* prefix, bool numbered = true);
