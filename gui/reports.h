// The reports that several flows of the window give: a broken connection,
// a file that cannot be written or used, and bytes that came with a reply
// but belong to no frame.
//
// How this works: each report is one call that shows its box and writes
// its log entry (worklog.h), so that a text is worded in one place
// whichever flow meets the fault.  The reports call nothing of the flows
// that use them.
#pragma once

#include <string>

#include "catalogue/catwrite.h"
#include "devlink/exchange.h"

// Ends the session (session.h) and tells the user what to do: `advice` in
// the box, and in the log the advice, the port PortLabel and the technical
// `detail` as well.
void ReportPortProblem(const std::string& advice, const char* detail);
// Ends the session and tells the user that the connection broke: what to
// do in the box, the port PortLabel and the system's reason in the log as
// well.
void ReportPortFailure(const char* reason);
// Reports the step of writing `out` that failed, its file and the
// system's reason (nothing when none failed).
void ReportOutputFailure(const OutputFile& out);
// Box texts for a file `name` that cannot be used: the name on its own
// line, or the name and the first words on one line; and the log's line.
std::string UnusableBox(const char* name);
std::string UnusableLineBox(const char* name);
std::string UnusableLog(const char* name);
// Reports that `name` cannot be used; `box` says it to the user, the log
// says it on one line.
void ReportUnusable(const char* name, const std::string& box);
// Logs the bytes that came with the reply `ex` but belong to no frame
// (how many, and the first of them); `what` names the reply.  Returns
// true when there were any.
bool LogStray(const char* what, const Exchange& ex);
