// The send's options: the read of the instrument's records before they
// are overwritten (compared by the preview, and kept as a copy once the
// send is sure to write), and a check of what the instrument holds
// afterwards.  Both run inside the send's callback, on the open port.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "catalogue/record.h"
#include "catalogue_state.h"

// The instrument's records 1..count as the last ReadBeforeSend read them.
extern CableRecord InstrumentBefore[CATALOGUE_SLOTS];
// The instrument's records 1..span as the last VerifySent read them back
// (the catalogue being sent is not touched).
extern CableRecord InstrumentAfter[CATALOGUE_SLOTS];

// Reads the `count` records a send is about to overwrite into
// InstrumentBefore, showing the read on the send page's bar as a read
// (ShowReading, transfer_view.h).  Reports a failure; returns true when
// the records were read.
bool ReadBeforeSend(uint32_t count);

// Saves InstrumentBefore's records 1..count as the copy before a send, as
// TimedFileName(COPY_FILE_PREFIX) (CopyFileName), written beside and put
// in place when complete, and logs it.  The send calls it once it is sure
// to write: after the preview was answered "Передать".  Reports a failure
// ("Копия прибора не сохранена"); returns true when the copy is in place.
constexpr char COPY_FILE_PREFIX[] = "Vistemar_Copy";
bool SaveCopy(uint32_t count);
// The name of the copy the last SaveCopy saved, and when it saved it.
const std::string& CopyFileName();
std::time_t CopyTime();
// Removes the copy the last SaveCopy saved (a send that then wrote
// nothing), and logs it.
void DropCopy();
// Reads records 1..span back after a send and reports in a box and the log
// whether the instrument holds what writing `table` stores in the slots
// marked in `marks` (among 0..span-1), naming the records that differ.
// Returns the number of records that differ, or -1 when the records could
// not be read back.
int32_t VerifySent(const CableRecord* table, const SlotMarks& marks, uint32_t span);
// As at start: nothing read, no copy saved.
void ResetSendOptions();
