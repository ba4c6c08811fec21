// Writing the catalogue file.
#include "catwrite.h"

#include <cerrno>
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

// The parameter whose column is `c`.
const ParamSpec& ParamOfColumn(CatColumn c) {
    for (const ParamSpec& p : PARAMS)
        if (p.column == c) return p;
    return PARAMS[0];   // never: every number column has its parameter
}

// Appends the cell of column `c` (one of the ten before the items) of `r`.
bool AppendCell(char* buf, size_t size, size_t* len, const CableRecord& r, CatColumn c, char separator) {
    char text[NAME_SIZE];
    switch (CAT_COLUMNS[c].kind) {
    case ColumnKind::Name:
        CopyText(text, sizeof text, r.name);
        return AppendName(buf, size, len, text);
    case ColumnKind::Number:
        return AppendNumber(buf, size, len, r.*ParamOfColumn(c).field, separator);
    case ColumnKind::Metal:
        CopyText(text, METAL_SIZE, r.metal);
        return Append(buf, size, len, text);
    case ColumnKind::ItemCount:
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(r.item_count));
        return Append(buf, size, len, text);
    }
    return false;
}

}  // namespace

size_t FormatHeader(char* buf, size_t size) {
    size_t len = 0;
    if (size) buf[0] = 0;
    char title[64];
    for (const ColumnSpec& c : CAT_COLUMNS) {
        Utf8ToCp1251(c.title, title, sizeof title);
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
    bool ok = true;
    for (size_t c = 0; ok && c < COL_FIRST_ITEM; ++c)
        ok = (c == 0 || Append(buf, size, &len, "\t")) &&
             AppendCell(buf, size, &len, r, static_cast<CatColumn>(c), separator);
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

namespace {

// Notes the first step that failed, with `reason`.
void Fail(OutputFile* o, OutputStep step, const char* reason) {
    o->ok = false;
    if (o->failed != OutputStep::NoStep) return;
    o->failed = step;
    std::snprintf(o->reason, sizeof o->reason, "%s", reason);
}

// Room a line's buffer keeps behind the line for its end.
constexpr size_t LINE_END_ROOM = 2;

// Writes the `len` bytes of `line` with the line end, which goes into the
// LINE_END_ROOM bytes behind them, in one piece; a piece that fails is cut
// away again.
bool WriteWhole(OutputFile* o, char* line, size_t len) {
    if (!o->ok || !o->f) return false;
    std::memcpy(line + len, "\r\n", LINE_END_ROOM);
    const size_t piece = len + LINE_END_ROOM;
    if (std::fwrite(line, 1, piece, o->f) == piece) {
        o->size += static_cast<long long>(piece);
        return true;
    }
    Fail(o, OutputStep::Write, std::strerror(errno));
    std::clearerr(o->f);
    CutFile(o->f, o->size);
    return false;
}

// The length of `name` without its extension ("X" of "X.txt"); a dot
// before the last folder separator is no extension's.
size_t StemLength(const char* name) {
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    const char* bslash = std::strrchr(name, '\\');
    if (!dot || (slash && slash > dot) || (bslash && bslash > dot)) return std::strlen(name);
    return static_cast<size_t>(dot - name);
}

// Creates the run's own file `o->temp` and writes the header.
bool CreateOwn(OutputFile* o) {
    char stem[144];
    std::snprintf(stem, sizeof stem, "%.*s", static_cast<int>(StemLength(o->name)), o->name);
    o->f = nullptr;
    for (int k = 1; !o->f && k < 100; ++k) {   // a name a killed run of the same process number left
        if (k == 1)
            std::snprintf(o->temp, sizeof o->temp, "%s.%ld.tmp", stem, ProcessNumber());
        else
            std::snprintf(o->temp, sizeof o->temp, "%s.%ld-%d.tmp", stem, ProcessNumber(), k);
        o->f = FileCreateNew(o->temp);
        if (!o->f && !FileExists(o->temp)) break;
    }
    if (!o->f) return Fail(o, OutputStep::Create, FileFailure()), false;
    std::setvbuf(o->f, nullptr, _IONBF, 0);   // every line reaches the system whole or is cut away
    o->size = 0;
    char header[1024 + LINE_END_ROOM];
    const size_t len = FormatHeader(header, sizeof header - LINE_END_ROOM);
    return WriteWhole(o, header, len);
}

// The run's own file from its header on, the counts and failures cleared.
bool StartOwn(OutputFile* o) {
    o->temp[0] = o->kept[0] = o->keep_as[0] = o->reason[0] = '\0';
    o->records = 0;
    o->ok = true;
    o->failed = OutputStep::NoStep;
    if (CreateOwn(o)) return true;
    if (o->f) {   // the header failed: nothing of this run is left behind
        std::fclose(o->f);
        o->f = nullptr;
        FileRemove(o->temp);
    }
    return false;
}

// The partial name of the run's own for `name` into `out`:
// "X.partial.<process>.txt", "X.partial.<process>-<k>.txt" for k > 1.
void OwnPartialName(const char* name, int k, char* out, size_t size) {
    const int stem = static_cast<int>(StemLength(name));
    if (k == 1)
        std::snprintf(out, size, "%.*s.partial.%ld%s", stem, name, ProcessNumber(), name + stem);
    else
        std::snprintf(out, size, "%.*s.partial.%ld-%d%s", stem, name, ProcessNumber(), k, name + stem);
}

// Renames the run's file to the partial name, after removing the stale
// partial file the run saw at its start; when another run's partial file
// holds the name, to a partial name of the run's own.  Never replaces a
// file.  `o->kept` names where the records are.
void KeepPartial(OutputFile* o) {
    FileRemoveIfSame(o->partial, o->stale);
    CopyText(o->keep_as, sizeof o->keep_as, o->partial);
    RenameNew end = FileRenameNew(o->temp, o->keep_as);
    for (int k = 1; end == RenameNew::Taken && k < 100; ++k) {
        OwnPartialName(o->name, k, o->keep_as, sizeof o->keep_as);
        end = FileRenameNew(o->temp, o->keep_as);
    }
    if (end != RenameNew::Renamed)
        Fail(o, OutputStep::Keep, end == RenameNew::Taken ? std::strerror(EEXIST) : FileFailure());
    CopyText(o->kept, sizeof o->kept, end == RenameNew::Renamed ? o->keep_as : o->temp);
}

}  // namespace

void PartialName(const char* name, char* out, size_t size) {
    const size_t stem = StemLength(name);
    std::snprintf(out, size, "%.*s.partial%s", static_cast<int>(stem), name, name + stem);
}

bool OpenOutput(OutputFile* o, const char* name, char separator) {
    CopyText(o->name, sizeof o->name, name);
    o->separator = separator;
    PartialName(o->name, o->partial, sizeof o->partial);
    o->stale = FileLook(o->partial);
    return StartOwn(o);
}

bool OutputRecord(OutputFile* o, const CableRecord& r) {
    char line[CATLINE_MAX + LINE_END_ROOM];
    const size_t len = FormatRecordLine(line, CATLINE_MAX, r, o->separator);
    if (len == 0) return Fail(o, OutputStep::Write, std::strerror(EOVERFLOW)), false;
    if (!WriteWhole(o, line, len)) return false;
    ++o->records;
    return true;
}

bool RestartOutput(OutputFile* o) {
    if (o->f) {
        std::fclose(o->f);
        FileRemove(o->temp);
    }
    return StartOwn(o);
}

OutputEnd FinishOutput(OutputFile* o, bool complete) {
    if (!o->f) return complete ? OutputEnd::CommitFailed : OutputEnd::Kept;
    if (!FinishFile(o->f)) Fail(o, OutputStep::Finish, std::strerror(errno));
    o->f = nullptr;
    if (complete && o->ok) {
        if (PutFileInPlace(o->temp, o->name)) {
            FileRemoveIfSame(o->partial, o->stale);
            return OutputEnd::InPlace;
        }
        Fail(o, OutputStep::Replace, FileFailure());
    }
    KeepPartial(o);
    return complete ? OutputEnd::CommitFailed : OutputEnd::Kept;
}

const char* OutputFailureText(const OutputFile& o, char* buf, size_t size) {
    if (size) buf[0] = '\0';
    switch (o.failed) {
    case OutputStep::NoStep: return buf;
    case OutputStep::Create: std::snprintf(buf, size, "создать файл '%s' не удалось", o.temp); break;
    case OutputStep::Write: std::snprintf(buf, size, "запись в файл '%s' не удалась", o.temp); break;
    case OutputStep::Finish: std::snprintf(buf, size, "сброс файла '%s' на диск не удался", o.temp); break;
    case OutputStep::Replace:
        std::snprintf(buf, size, "замена файла '%s' файлом '%s' не удалась", o.name, o.temp);
        break;
    case OutputStep::Keep:
        std::snprintf(buf, size, "переименование файла '%s' в '%s' не удалось", o.temp, o.keep_as);
        break;
    }
    const size_t len = std::strlen(buf);
    if (len < size) std::snprintf(buf + len, size - len, ": %s", o.reason);
    return buf;
}
