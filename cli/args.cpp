// The console tool's command line.
#include "args.h"

#include <cstdio>
#include <cstring>

#include "catalogue/catnumber.h"
#include "catalogue/record_frame.h"
#include "devlink/portname.h"

namespace {

const char READ_FILE[] = "From_Vistemar.txt";
const char WRITE_FILE[] = "To_Vistemar.txt";

}  // namespace

// Works on defaults first, so fields left out keep them: "R:5" gives num 5 with count 999 and
// whole_list true, while "R:5:10" gives count 10 and whole_list false. The range of the numbers is
// left to CheckRecordRange.
bool ParseMode(const char* arg, RunParams* p, char* why, size_t why_size) {
    p->num = DEFAULT_NUM;
    p->count = DEFAULT_COUNT;
    p->whole_list = true;
    size_t len = std::strlen(arg);
    // Keeps the copy below, zero byte included, within MODE_ARG_SIZE.
    if (len >= MODE_ARG_SIZE) {
        std::snprintf(why, why_size, "режим длиннее %zu символов", MODE_ARG_SIZE - 1);
        return false;
    }
    // An empty argument passes here too, with its zero byte as the mode.
    if (len <= 1) {
        p->mode = arg[0];
        return true;
    }
    // strtok writes zero bytes into the text it splits, so it gets a copy and `arg` stays intact
    // for the message.
    char copy[MODE_ARG_SIZE];
    std::memcpy(copy, arg, len + 1);
    char* fields[3];
    size_t n = 0;
    // A run of ':' separates once, so "R::5" sets num, not count; a fourth field is dropped.
    for (char* tok = std::strtok(copy, ":"); tok && n < 3; tok = std::strtok(nullptr, ":"))
        fields[n++] = tok;
    if (n == 0 || std::strlen(fields[0]) != 1) {
        std::snprintf(why, why_size,
                      "'%s' - режим задается одной буквой: R[:num:count] или W[:num:count]",
                      arg);
        return false;
    }
    p->mode = fields[0][0];
    if (n > 1) p->num = ParseInt(fields[1]);
    if (n > 2) p->count = ParseInt(fields[2]);
    p->whole_list = n <= 2;
    return true;
}

bool CheckRecordRange(RunParams* p, char* why, size_t why_size) {
    p->asked_count = p->count;
    if (p->num < 1 || p->num > RECORD_LAST) {
        std::snprintf(why, why_size, "Номер первой записи %d вне диапазона 1-%d", p->num,
                      RECORD_LAST);
        return false;
    }
    if (p->count < 0) {
        std::snprintf(why, why_size, "Количество записей %d меньше нуля", p->count);
        return false;
    }
    // num is already within 1..RECORD_LAST, so room is at least 1: starting at RECORD_LAST leaves
    // exactly one record.
    const int32_t room = RECORD_LAST - p->num + 1;
    if (p->count > room) p->count = room;
    return true;
}

ArgsResult ParseArgs(int argc, const char* const* argv, RunParams* p) {
    ArgsResult r{ArgsAction::Run, ""};
    std::memset(p, 0, sizeof *p);
    if (argc < 1 || !argv || !argv[0]) {
        r.action = ArgsAction::NoArgv;
        return r;
    }
    if (argc <= 2) {
        r.action = ArgsAction::Usage;
        return r;
    }
    if (argc > 4) {
        r.action = ArgsAction::TooMany;
        return r;
    }
    // The order matters: the range check reads the num and count that ParseMode stores, and
    // whichever fails leaves its reason in r.why.
    if (!ParseMode(argv[2], p, r.why, sizeof r.why) || !CheckRecordRange(p, r.why, sizeof r.why)) {
        r.action = ArgsAction::Refused;
        return r;
    }
    std::snprintf(p->file, sizeof p->file, "%s", p->mode == 'W' ? WRITE_FILE : READ_FILE);
    p->port_absent = false;
    if (!ResolvePortPath(argv[1], p->device, sizeof p->device, r.why, sizeof r.why)) {
        // A port named rightly but not there is the opening step's to report.
        if (!ComPortAbsent(argv[1])) {
            r.action = ArgsAction::Refused;
            return r;
        }
        // The action stays Run and r.why keeps the reason the path was not resolved.
        p->port_absent = true;
        p->device[0] = '\0';
    }
    std::snprintf(p->port, sizeof p->port, "%s", argv[1]);
    return r;
}
