// The send's options: the read of the instrument's records before they
// are overwritten (kept as a copy, and compared by the preview), and a
// check of what the instrument holds afterwards.  Both run inside the
// send's callback, on the open port.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/record.h"

// The instrument's records 1..count as the last ReadBeforeSend read them.
extern CableRecord InstrumentBefore[CATALOGUE_SLOTS];

// Reads the `count` records a send is about to overwrite into
// InstrumentBefore; with `copy`, saves them as TimedFileName(COPY_FILE_PREFIX)
// (CopyFileName), written beside and put in place when complete.  Reports
// a failure; returns true when the records were read (and the copy saved).
constexpr char COPY_FILE_PREFIX[] = "Vistemar_Copy";
bool ReadBeforeSend(uint32_t count, bool copy);
// The name of the copy the last ReadBeforeSend saved.
const std::string& CopyFileName();
// Reads records 1..span back after a send and reports in a box and the log
// whether the instrument holds what writing `table` stores in the slots
// marked in `marks` (among 0..span-1), naming the records that differ.
// Returns the number of records that differ, or -1 when the records could
// not be read back.
int32_t VerifySent(const CableRecord* table, const uint8_t* marks, uint32_t span);
