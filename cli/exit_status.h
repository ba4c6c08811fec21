// The console tool's exit statuses: each one's number, its meaning and
// which wins when a run has more than one to tell.
//
// How this works: EXIT_STATUSES is the one table of them, a row a status in
// the order of their numbers: the status, its rank, and its meaning in the
// Russian words the user's notes give it (docs/windows-readme-ru.txt
// starts each status's line with them).  The rank says which status a run
// ends with when it has gathered several: the higher rank wins
// (Prevailing).  A status of rank ENDS_RUN ends the run where it arises
// (the arguments refused, the port lost, no answer, a failed handshake, a
// reply not the one asked for, a file that cannot be opened): the session
// returns it at once, so nothing is gathered after it; the early returns
// of cli/sessions.cpp are these.  The others are gathered over a run that
// went to its end and weighed by FinalStatus: a file that could not be
// read or put in place over records still damaged, over lines not sent,
// over stray bytes, over a run that did its job.  A run that a stop
// request ended exits with 128 + the request's number instead (console.h:
// 129, 130, 131, 143).  scripts/check-statuses.py checks that the manual
// page, the notes, the guide and docs/files-and-statuses.md list exactly
// the statuses of this table.
#pragma once

#include <cstddef>

enum ExitStatus : int {
    EXIT_OK = 0,            // the run did its job; usage text; too many arguments
    EXIT_BAD_ARGS = 1,      // arguments refused; no argument vector at all
    EXIT_PORT = 2,          // the port could not be opened or failed
    EXIT_NO_ANSWER = 3,     // the instrument stopped answering
    EXIT_FILE = 4,          // the session's file could not be opened, read, written or put in place
    EXIT_HANDSHAKE = 5,     // the handshake failed: a reply damaged or not the one asked for, a busy line
    EXIT_BAD_FRAMES = 6,    // frames failed the checksum check in the session
    EXIT_SKIPPED_LINES = 7, // lines of the file could not be sent
    EXIT_STRAY_BYTES = 8,   // bytes came that belonged to no reply
    EXIT_WRONG_REPLY = 9    // the session stopped at a reply that was not the one asked for
};

// The rank of a status that ends the run where it arises.
constexpr int ENDS_RUN = 100;

struct ExitStatusRow {
    ExitStatus status;
    int rank;              // the higher wins among the statuses a run gathers
    const char* meaning;   // UTF-8, as the user's notes say it
};

constexpr ExitStatusRow EXIT_STATUSES[] = {
    {EXIT_OK, 0, "обмен выполнен"},
    {EXIT_BAD_ARGS, ENDS_RUN, "неверные параметры"},
    {EXIT_PORT, ENDS_RUN, "порт не открылся или отказал во время работы"},
    {EXIT_NO_ANSWER, ENDS_RUN, "прибор не отвечает"},
    {EXIT_FILE, 4, "файл нельзя открыть, записать или заменить"},
    {EXIT_HANDSHAKE, ENDS_RUN, "ответ прибора при установке связи искажён"},
    {EXIT_BAD_FRAMES, 3, "искажённые кадры при обмене"},
    {EXIT_SKIPPED_LINES, 2, "часть строк To_Vistemar.txt не передана"},
    {EXIT_STRAY_BYTES, 1, "лишние байты в ответах прибора при записи"},
    {EXIT_WRONG_REPLY, ENDS_RUN, "обмен остановлен"},
};
constexpr size_t EXIT_STATUS_COUNT = sizeof EXIT_STATUSES / sizeof EXIT_STATUSES[0];

constexpr bool RowsInOrder(size_t i = 0) {
    return i == EXIT_STATUS_COUNT || (EXIT_STATUSES[i].status == static_cast<int>(i) && RowsInOrder(i + 1));
}
static_assert(RowsInOrder(), "EXIT_STATUSES: a row a status, in the order of their numbers");

// The one of `a` and `b` a run ends with: the one of higher rank.
constexpr ExitStatus Prevailing(ExitStatus a, ExitStatus b) {
    return EXIT_STATUSES[b].rank > EXIT_STATUSES[a].rank ? b : a;
}
