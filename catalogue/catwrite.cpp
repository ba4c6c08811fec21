// Writing the catalogue file.
#include "catwrite.h"

#include <cstring>

#include "catnumber.h"
#include "replace.h"
#include "text/codepage.h"
#include "text/files.h"

namespace {

// Appends `text` to buf at *len.  Returns false (leaving *len) when it
// would not fit with the terminating zero byte.
bool Append(char* buf, size_t size, size_t* len, const char* text) {
    size_t n = std::strlen(text);
    if (*len + n + 1 > size) return false;
    std::memcpy(buf + *len, text, n + 1);
    *len += n;
    return true;
}

bool AppendNumber(char* buf, size_t size, size_t* len, double v, char separator) {
    char num[64];
    return FormatNumber(num, sizeof num, v, separator) > 0 && Append(buf, size, len, num);
}

// Appends the name: as it stands, or, when it holds a tab, CR or LF (which
// would split the line), in double quotes with its inner quotes doubled, as
// the readers unquote it.
bool AppendName(char* buf, size_t size, size_t* len, const char* name) {
    if (!std::strpbrk(name, "\t\r\n")) return Append(buf, size, len, name);
    bool ok = Append(buf, size, len, "\"");
    for (const char* p = name; ok && *p; ++p) {
        const char one[3] = {*p, *p == '"' ? '"' : '\0', '\0'};
        ok = Append(buf, size, len, one);
    }
    return ok && Append(buf, size, len, "\"");
}

}  // namespace

size_t FormatHeader(char* buf, size_t size) {
    size_t len = 0;
    if (size) buf[0] = 0;
    char title[64];
    for (const char* t : COLUMN_TITLES) {
        Utf8ToCp1251(t, title, sizeof title);
        if (!Append(buf, size, &len, title) || !Append(buf, size, &len, "\t"))
            return 0;
    }
    for (unsigned k = 0; k < ITEM_COUNT; ++k) {
        char col[16];
        std::snprintf(col, sizeof col, "%03u\t \t", k);
        if (!Append(buf, size, &len, col)) return 0;
    }
    return len;
}

size_t FormatRecordLine(char* buf, size_t size, const CableRecord& r, char separator) {
    size_t len = 0;
    if (size) buf[0] = 0;
    char name[NAME_SIZE], metal[METAL_SIZE];
    CopyText(name, sizeof name, r.name);
    CopyText(metal, sizeof metal, r.metal);
    const float before_metal[6] = {r.diameter, r.section, r.ku, r.r_per_km, r.rcu, r.ral};
    bool ok = AppendName(buf, size, &len, name);
    for (float v : before_metal)
        ok = ok && Append(buf, size, &len, "\t") && AppendNumber(buf, size, &len, v, separator);
    char count[8];
    std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(r.item_count));
    ok = ok && Append(buf, size, &len, "\t") && Append(buf, size, &len, metal) &&
         Append(buf, size, &len, "\t") && AppendNumber(buf, size, &len, r.twist, separator) &&
         Append(buf, size, &len, "\t") && Append(buf, size, &len, count);
    char scratch[8];
    for (const CoefficientItem& it : r.items)
        ok = ok && Append(buf, size, &len, "\t") &&
             Append(buf, size, &len, LabelText(it.label_index, scratch)) &&
             Append(buf, size, &len, "\t") && AppendNumber(buf, size, &len, it.value, separator);
    if (!ok) {
        if (size) buf[0] = 0;
        return 0;
    }
    return len;
}

namespace {

bool WriteLine(FILE* f, const char* line, size_t len) {
    return std::fwrite(line, 1, len, f) == len && std::fwrite("\r\n", 1, 2, f) == 2;
}

}  // namespace

bool WriteHeader(FILE* f) {
    char line[1024];
    size_t len = FormatHeader(line, sizeof line);
    return len > 0 && WriteLine(f, line, len);
}

bool WriteRecordLine(FILE* f, const CableRecord& r, char separator) {
    char line[CATLINE_MAX];
    size_t len = FormatRecordLine(line, sizeof line, r, separator);
    return len > 0 && WriteLine(f, line, len);
}

// --- Writing a file that replaces another ----------------------------------

void PartialName(const char* name, char* out, size_t size) {
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    const char* bslash = std::strrchr(name, '\\');
    if (!dot || (slash && slash > dot) || (bslash && bslash > dot)) dot = name + std::strlen(name);
    std::snprintf(out, size, "%.*s.partial%s", static_cast<int>(dot - name), name, dot);
}

bool OpenOutput(OutputFile* o, const char* name, char separator) {
    CopyText(o->name, sizeof o->name, name);
    o->separator = separator;
    PartialName(o->name, o->partial, sizeof o->partial);
    o->records = 0;
    o->f = FileOpen(o->partial, "wb");
    if (!o->f) {
        o->ok = false;
        return false;
    }
    o->ok = WriteHeader(o->f);
    return true;
}

bool OutputRecord(OutputFile* o, const CableRecord& r) {
    if (!o->ok || !o->f) return false;
    o->ok = WriteRecordLine(o->f, r, o->separator);
    if (o->ok) ++o->records;
    return o->ok;
}

OutputEnd FinishOutput(OutputFile* o, bool complete) {
    if (!o->f) return complete ? OutputEnd::CommitFailed : OutputEnd::Kept;
    const bool finished = FinishFile(o->f);
    o->f = nullptr;
    o->ok = o->ok && finished;
    if (!complete) return OutputEnd::Kept;
    o->ok = o->ok && PutFileInPlace(o->partial, o->name);
    return o->ok ? OutputEnd::InPlace : OutputEnd::CommitFailed;
}
