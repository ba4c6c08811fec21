// The send's two options: a copy of the instrument's records before they
// are overwritten, and a check of what the instrument holds afterwards.
// Both run inside the send's callback, on the open port.
#pragma once

#include <cstdint>

// Reads the `count` records a send is about to overwrite and saves them as
// TimedFileName(COPY_FILE_PREFIX), written beside and put in place when
// complete.  Reports the outcome; returns true when the copy is saved.
constexpr char COPY_FILE_PREFIX[] = "Vistemar_Copy";
bool SaveInstrumentCopy(uint32_t count);
// Reads records 1..span back after a send and reports in a box and the log
// whether the instrument holds what was sent in the slots marked in
// `sent` (among 0..span-1), naming the records that differ.  Returns the
// number of records that differ, or -1 when the records could not be read
// back.
int32_t VerifySent(const uint8_t* sent, uint32_t span);
