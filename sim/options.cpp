// The simulator's command line.
#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Turns the command line into an Options and prints the help text. ParseArgs tries each word as a
// flag with SetFlag, and otherwise hands it and the word after it to SetValue, which passes names
// it does not know to SetPosition. The parsers check both the form and the range of a value, and
// the first false ends the parsing. What was set before that stays set, so the Options are of use
// only after a true result. A repeated option overwrites its earlier value, except --stall, which
// adds an entry each time.
void Usage(FILE* to) {
    std::fputs(
        "usage: vist_sim [options]\n"
        "  --link PATH          also make PATH a symlink to the line\n"
        "  --serial N           serial number 0..999999 (1234)\n"
        "  --fw M.mmm           firmware version (2.015)\n"
        "  --records FILE       catalogue from a catalogue file\n"
        "  --count N            records of the built-in set 0..999 (999)\n"
        "  --round-trip-set     the catalogue of FillRoundTripCatalogue instead\n"
        "  --save FILE          rewrite FILE after every stored write\n"
        "  --frames FILE        append every frame received and sent to FILE, one trace line each\n"
        "  --no-pace            write each reply at once\n"
        "  --bad-open-reply     damage the reply to the opening frame\n"
        "  --silent-open        do not answer the opening frame\n"
        "  --bad-ident-reply    damage the identification reply\n"
        "  --silent-ident       do not send the identification reply\n"
        "  --bad-record K       damage record frame K of a read (its checksum byte)\n"
        "  --bad-value K        damage a value of record frame K of a read (its name's first byte)\n"
        "  --short-record K     cut record frame K of a read to 300 bytes\n"
        "  --sealed-record K:N  cut record frame K of a read to N bytes (7..637) that check out\n"
        "  --bad-write-reply K  damage the reply to write K\n"
        "  --wrong-write K      store write K with a diameter 1 mm too large\n"
        "  --silent-from K      no reply from record/write K on\n"
        "  --hangup-at K        close the line and exit 3 when record/write K is due\n"
        "  --late-reply K       hold the first reply to record/write K until a program opens the line again\n"
        "  --length-off N       every reply announces N more payload bytes (N may be < 0)\n"
        "  --pause-after B:MS   pause MS ms after the first B bytes of every reply\n"
        "  --jitter MS          pause 1..MS ms inside one packet in 4 of every reply\n"
        "  --seed N             seed of the --jitter pauses (1)\n"
        "  --stall K:MS:B[:MS:B...]  pause the reply to record/write K for MS ms after its\n"
        "                       first B bytes, at up to 8 places; repeatable (up to 16 replies)\n"
        "  --extra-after K:N    follow the reply to record/write K with its first N bytes\n"
        "  --extra-gap MS       send those bytes MS ms after the reply (0: right after)\n"
        "  --help               this text\n"
        "K counts from 0 within a read, and writes since the opening frame.\n",
        to);
}

namespace {

// Parses all of `text` as a decimal number no greater than `max`.
bool ParseUnsigned(const char* text, unsigned long max, unsigned long* out) {
    // strtoul would accept leading blanks and a sign, and turn "-1" into a huge number, so the
    // first character has to be a digit. This also refuses an empty text.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    // strtoul reports overflow through errno but does not clear it on success, so an old error
    // would look like a bad number.
    errno = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    // The end check refuses trailing characters, as in "12x".
    if (errno != 0 || *end != '\0' || v > max) return false;
    *out = v;
    return true;
}

// Parses "M.mmm": one major digit, a point, three minor digits.
bool ParseFirmware(const char* text, SimIdentity* id) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text == nullptr || std::strlen(text) != 5 || text[1] != '.') return false;
    if (!digit(text[0]) || !digit(text[2]) || !digit(text[3]) || !digit(text[4])) return false;
    id->fw_major = static_cast<uint8_t>(text[0] - '0');
    // "2.015" gives major 2 and minor 0 * 100 + 1 * 10 + 5 = 15. The fixed length of five refuses
    // "2.15", which could be read as 15 or as 150.
    id->fw_minor = static_cast<uint16_t>((text[2] - '0') * 100 + (text[3] - '0') * 10 +
                                         (text[4] - '0'));
    return true;
}

// Parses "A:B", two decimal numbers no greater than `max_a` and `max_b`.
bool ParsePair(const char* text, unsigned long max_a, unsigned long max_b, unsigned long* a,
               unsigned long* b) {
    const char* colon = text ? std::strchr(text, ':') : nullptr;
    // At most 15 characters may precede the colon, which leaves room in `first` for the
    // terminator.
    if (colon == nullptr || static_cast<size_t>(colon - text) >= 16) return false;
    char first[16];
    std::memcpy(first, text, static_cast<size_t>(colon - text));
    first[colon - text] = '\0';
    // A second colon, as in "5:6:7", is refused here, since "6:7" is not all digits. `*a` may
    // already be set when the second number fails.
    return ParseUnsigned(first, max_a, a) && ParseUnsigned(colon + 1, max_b, b);
}

// Parses "K:MS:B[:MS:B...]" into a stall: the position K, then pairs of a
// pause and the bytes before it.
bool ParseStall(const char* text, Stall* st) {
    // One place for K and two for each pause.
    unsigned long v[1 + 2 * STALL_PAUSES_MAX];
    size_t n = 0;
    for (const char* at = text; at != nullptr; ++n) {
        const char* colon = std::strchr(at, ':');
        const size_t len = colon ? static_cast<size_t>(colon - at) : std::strlen(at);
        char field[16];
        // Tested before anything is stored, so a field too many or too long ends the parse instead
        // of running past `v` or `field`.
        if (n == sizeof v / sizeof v[0] || len >= sizeof field) return false;
        std::memcpy(field, at, len);
        field[len] = '\0';
        // Field 0 is K; after it, odd fields are pauses in ms and even ones byte counts, each with
        // its own limit.
        const unsigned long max = n == 0 ? INT32_MAX : n % 2 == 1 ? PAUSE_MS_MAX : STREAM_MAX;
        if (!ParseUnsigned(field, max, &v[n])) return false;
        // After a trailing colon `at` points to an empty text, not null, so the loop runs once
        // more and ParseUnsigned refuses the empty field.
        at = colon ? colon + 1 : nullptr;
    }
    // K and one whole pair make three fields; an even number means a pause without its byte count.
    // "3:200:10:50:40" has five, giving position 3 and two pauses: 200 ms after 10 bytes and 50 ms
    // after 40.
    if (n < 3 || n % 2 == 0) return false;
    st->at = static_cast<int32_t>(v[0]);
    st->count = (n - 1) / 2;
    for (size_t i = 0; i < st->count; ++i) {
        st->ms[i] = v[1 + 2 * i];
        st->after[i] = v[2 + 2 * i];
    }
    return true;
}

// Parses a signed amount -1000..1000.
bool ParseOffset(const char* text, int32_t* out) {
    unsigned long v = 0;
    if (text == nullptr) return false;
    bool negative = *text == '-';
    // Only one sign is skipped, so "-12" gives -12 while "+-5" and a lone "-" fail for want of a
    // digit.
    if (!ParseUnsigned(text + (negative || *text == '+' ? 1 : 0), 1000, &v)) return false;
    *out = negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
    return true;
}

// Parses a fault position K.
bool ParsePosition(const char* text, int32_t* k) {
    unsigned long v = 0;
    // The limit keeps the cast within int32_t. As negative numbers are refused, SIM_NO_FAULT
    // cannot be entered; a fault is off only while its option is left out.
    if (!ParseUnsigned(text, INT32_MAX, &v)) return false;
    *k = static_cast<int32_t>(v);
    return true;
}

// Sets the flag option `name`.  Returns false when there is none such.
bool SetFlag(const char* name, Options* o) {
    // The entries point into `*o`, so the table is built anew for each call. `value` is what the
    // flag stores, since --no-pace turns a setting off and the others turn one on.
    struct { const char* name; bool* flag; bool value; } const flags[] = {
        {"--no-pace", &o->pace, false},
        {"--round-trip-set", &o->round_trip, true},
        {"--bad-open-reply", &o->faults.bad_open_reply, true},
        {"--silent-open", &o->faults.silent_open, true},
        {"--bad-ident-reply", &o->faults.bad_ident_reply, true},
        {"--silent-ident", &o->faults.silent_ident, true},
    };
    for (const auto& f : flags)
        if (std::strcmp(name, f.name) == 0) {
            *f.flag = f.value;
            return true;
        }
    return false;
}

// Sets the fault position option `name` to `value`.  Returns false when
// there is no such option or the value is not a position.
bool SetPosition(const char* name, const char* value, Options* o) {
    struct { const char* name; int32_t* k; } const positions[] = {
        {"--bad-record", &o->faults.bad_record},
        {"--bad-value", &o->faults.bad_value},
        {"--short-record", &o->faults.short_record},
        {"--bad-write-reply", &o->faults.bad_write_reply},
        {"--wrong-write", &o->faults.wrong_write},
        {"--silent-from", &o->faults.silent_from},
        {"--hangup-at", &o->faults.hangup_at},
        {"--late-reply", &o->faults.late_at},
    };
    // A known name with a bad value and an unknown name both give false; ParseArgs reports them
    // with the same message.
    for (const auto& p : positions)
        if (std::strcmp(name, p.name) == 0) return ParsePosition(value, p.k);
    return false;
}

// Sets the option `name` that takes `value`.  Returns false when the
// option is unknown or the value bad.
bool SetValue(const char* name, const char* value, Options* o) {
    unsigned long v = 0;
    // The option was the last word on the command line.
    if (value == nullptr) return false;
    // These four keep pointers to the argument text, not copies, so the argv strings must outlive
    // the Options.
    if (std::strcmp(name, "--link") == 0) o->link = value;
    else if (std::strcmp(name, "--records") == 0) o->records = value;
    else if (std::strcmp(name, "--save") == 0) o->save = value;
    else if (std::strcmp(name, "--frames") == 0) o->frames = value;
    else if (std::strcmp(name, "--fw") == 0) return ParseFirmware(value, &o->identity);
    else if (std::strcmp(name, "--serial") == 0) {
        if (!ParseUnsigned(value, 999999, &v)) return false;
        o->identity.serial = static_cast<uint32_t>(v);
    } else if (std::strcmp(name, "--count") == 0) {
        if (!ParseUnsigned(value, CATALOGUE_SLOTS, &v)) return false;
        o->count = static_cast<uint32_t>(v);
    } else if (std::strcmp(name, "--length-off") == 0) {
        return ParseOffset(value, &o->faults.length_off);
    } else if (std::strcmp(name, "--pause-after") == 0) {
        return ParsePair(value, STREAM_MAX, PAUSE_MS_MAX, &o->pause_after, &o->pause_ms);
    } else if (std::strcmp(name, "--jitter") == 0) {
        return ParseUnsigned(value, PAUSE_MS_MAX, &o->jitter_ms);
    } else if (std::strcmp(name, "--seed") == 0) {
        if (!ParseUnsigned(value, ULONG_MAX, &v)) return false;
        o->seed = v;
    } else if (std::strcmp(name, "--stall") == 0) {
        // Checked before the index moves on, so no entry beyond the array is filled.
        if (o->stall_count == STALLS_MAX) return false;
        return ParseStall(value, &o->stalls[o->stall_count++]);
    } else if (std::strcmp(name, "--extra-gap") == 0) {
        return ParseUnsigned(value, PAUSE_MS_MAX, &o->extra_gap_ms);
    } else if (std::strcmp(name, "--sealed-record") == 0) {
        unsigned long k = 0;
        // The upper limit is one below a full record frame, so that the frame is really cut; the
        // lower one leaves room for the envelope that SealFrame completes.
        if (!ParsePair(value, INT32_MAX, FRAME_RECORD_SIZE - 1, &k, &v) || v < FRAME_ENVELOPE) return false;
        o->faults.sealed_record = static_cast<int32_t>(k);
        o->faults.sealed_len = v;
    } else if (std::strcmp(name, "--extra-after") == 0) {
        unsigned long k = 0;
        // Zero bytes would mean no copy at all. The limit is that of a record frame, though a
        // write reply may be shorter; AddExtra then cuts the count to the reply's length.
        if (!ParsePair(value, INT32_MAX, FRAME_RECORD_SIZE, &k, &v) || v == 0) return false;
        o->faults.extra_at = static_cast<int32_t>(k);
        o->faults.extra_len = v;
    } else {
        return SetPosition(name, value, o);
    }
    return true;
}

}  // namespace

// Reads the command line into `o`.  Returns false (after a message) on a
// bad one.
bool ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        if (SetFlag(argv[i], o)) continue;
        // The next word is taken as the value whatever it looks like: "--link --no-pace" names the
        // link "--no-pace" and leaves pacing on.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!SetValue(argv[i], value, o)) {
            std::fprintf(stderr, "vist_sim: bad option or value: %s%s%s\n", argv[i],
                         value ? " " : "", value ? value : "");
            return false;
        }
        // Steps over the value, so that it is not read as an option; flags skip this through the
        // `continue`.
        ++i;
    }
    return true;
}
