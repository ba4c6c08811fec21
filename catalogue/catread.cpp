// Reading the catalogue file: lines and rows, the header check, records.
// The encodings are in catdecode.cpp.
#include "catread.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "catdecode.h"
#include "catnumber.h"
#include "text/files.h"
#include "text/utf8.h"

size_t SplitRow(char* row, char sep, bool name_as_written, char** fields, size_t max) {
    size_t n = 0;
    char* p = row;
    for (;;) {
        char* field = p;
        bool taken = false;
        if (*p == '"') {
            char* q = p + 1;
            bool doubled = false, holds_sep = false, closed = false;
            for (; *q; ++q) {
                if (*q == '"') {
                    if (q[1] != '"') {
                        closed = true;
                        break;
                    }
                    doubled = true;
                    ++q;
                } else if (*q == sep || *q == '\r' || *q == '\n') {
                    holds_sep = true;   // a spreadsheet (or our writer) quoted it
                }
            }
            if (closed && (q[1] == sep || q[1] == 0)) {
                const bool unquote = !name_as_written || n != 0 || doubled || holds_sep;
                char* next = q + 1;
                const bool more = *next == sep;
                if (unquote) {
                    char* out = p;
                    for (char* in = p + 1; in < q; ++in) {
                        *out++ = *in;
                        if (*in == '"') ++in;   // "" stands for one quote
                    }
                    *out = 0;
                } else {
                    *next = 0;
                }
                if (n < max) fields[n] = field;
                ++n;
                if (!more) break;
                p = next + 1;
                taken = true;
            }
        }
        if (taken) continue;
        while (*p && *p != sep) ++p;
        if (n < max) fields[n] = field;
        ++n;
        if (!*p) break;
        *p++ = 0;
    }
    return n;
}

const char SAVE_AS_TAB_TEXT[] = "сохраните таблицу как «Текст (разделитель — табуляция)»";

namespace {

// --- Lines and rows ------------------------------------------------------------

// True when `row` ends inside a quoted field: a field that starts with a
// quote whose closing quote (one not doubled) has not come.
bool EndsInsideQuotes(const char* row, char sep) {
    const char* p = row;
    for (;;) {
        if (*p == '"') {
            for (++p;; ++p) {
                if (!*p) return true;
                if (*p == '"') {
                    if (p[1] != '"') break;
                    ++p;
                }
            }
            ++p;
        }
        while (*p && *p != sep) ++p;
        if (!*p) return false;
        ++p;
    }
}

// Fields of `row` cut at every separator, quotes not looked at.
size_t PlainFieldCount(const char* row, char sep) {
    size_t n = 1;
    for (; *row; ++row) n += *row == sep;
    return n;
}

// Reads the lines that continue the row of `len` characters in r->line: a
// quoted cell may hold line breaks, so a line that ends inside quotes and
// is too short to be a record alone (fewer than nine fields) goes on with
// the next lines, joined by LF, until the quotes close.  When they never
// close (the file's end, or a row too long), the line stands alone as it
// was.  Returns the row's length.
long JoinRow(CatalogueReader* r, long len) {
    if (!EndsInsideQuotes(r->line, r->separator) ||
        PlainFieldCount(r->line, r->separator) >= CATLINE_FIELDS_USED)
        return len;
    const long at = std::ftell(r->f);
    if (at < 0) return len;
    const uint32_t next_line = r->next_line;
    const uint8_t looks = r->look_count;
    const uint32_t lacking = r->lacking;
    const long nul_at = r->nul_at;
    size_t joined = static_cast<size_t>(len);
    while (joined + 2 < sizeof r->line) {
        r->line[joined] = '\n';
        const long n = ReadDecodedLine(r, r->line + joined + 1, sizeof r->line - joined - 1);
        if (n < 0) break;
        ++r->next_line;
        joined += 1 + static_cast<size_t>(n);
        if (!EndsInsideQuotes(r->line, r->separator)) return static_cast<long>(joined);
    }
    std::clearerr(r->f);
    std::fseek(r->f, at, SEEK_SET);
    r->line[len] = 0;
    r->next_line = next_line;
    r->look_count = looks;
    r->lacking = lacking;
    r->nul_at = nul_at;
    return len;
}

// CRs of `row` outside quoted fields: in a file with LF line ends each is
// a lone CR, a line break to an editor that shows the file.  A field in
// quotes that close before a separator or the row's end is one cell,
// whatever it holds.
uint32_t LoneCrsOutsideQuotes(const char* row, char sep) {
    uint32_t crs = 0;
    for (const char* p = row;;) {
        if (*p == '"') {
            const char* q = p + 1;
            for (; *q && !(*q == '"' && q[1] != '"'); q += *q == '"' ? 2 : 1) {
            }
            if (*q == '"' && (q[1] == sep || q[1] == 0)) p = q + 1;
        }
        for (; *p && *p != sep; ++p) crs += *p == '\r';
        if (!*p) return crs;
        ++p;
    }
}

// Reads the next row into r->line, unsplit, and numbers it.  Returns its
// length, -1 at the end, -2 when a line is too long.
long ReadRow(CatalogueReader* r) {
    r->look_count = 0;
    r->lacking = 0;
    r->nul_at = -1;
    const long n = ReadDecodedLine(r, r->line, sizeof r->line);
    if (n == -1) return -1;
    r->line_no = r->next_line++;
    r->row_lone_crs = 0;
    if (n == -2) {
        r->line[0] = 0;
        return -2;
    }
    const long len = JoinRow(r, n);
    if (r->line_end == '\n') r->row_lone_crs = LoneCrsOutsideQuotes(r->line, r->separator);
    r->next_line += r->row_lone_crs;
    return len;
}

// Splits r->line into r->fields by the file's rules.
void SplitLine(CatalogueReader* r) {
    const bool name_as_written = r->separator == '\t' && !r->quoted_titles;
    r->field_count = SplitRow(r->line, r->separator, name_as_written, r->fields, CATFILE_FIELDS);
}

// True when every field of the split row is blank.
bool IsBlankFields(const CatalogueReader* r) {
    for (size_t i = 0; i < r->field_count && i < CATFILE_FIELDS; ++i)
        if (!IsBlankLine(r->fields[i])) return false;
    return true;
}

// The first line of the next row that is not blank, or 0 when only blank
// rows follow; the reader stays where it was.
uint32_t NextNonBlankRow(CatalogueReader* r) {
    const long at = std::ftell(r->f);
    if (at < 0) return 0;
    const uint32_t line_no = r->line_no, next_line = r->next_line;
    uint32_t found = 0;
    for (long n; !found && (n = ReadRow(r)) != -1;) {
        if (n == -2) {
            found = r->line_no;
            break;
        }
        SplitLine(r);   // a spreadsheet's empty row is separators only
        if (!IsBlankFields(r)) found = r->line_no;
    }
    std::clearerr(r->f);
    std::fseek(r->f, at, SEEK_SET);
    r->line_no = line_no;
    r->next_line = next_line;
    r->line[0] = 0;
    r->field_count = 0;
    r->look_count = 0;
    r->lacking = 0;
    r->nul_at = -1;
    return found;
}

// True when the split line reads as a record line: any of the seven
// number columns holds a number, whatever else the line holds.
bool ReadsAsRecordLine(const CatalogueReader* r) {
    for (const ParamSpec& p : PARAMS) {
        double v;
        if (p.column < r->field_count && p.column < CATFILE_FIELDS && ReadNumberCell(r->fields[p.column], &v))
            return true;
    }
    return false;
}

// The line end of the file from the reader's position on: LF, or CR in a
// file that holds CR and no LF at all (a spreadsheet's "CSV (Macintosh)");
// the reader is put back where it was.
char LineEndOf(FILE* f, TextEncoding encoding) {
    const long at = std::ftell(f);
    if (at < 0) return '\n';
    const size_t unit = encoding == TextEncoding::Utf16LE ? 2 : 1;
    std::vector<unsigned char> buffer(CATREAD_STOP_EVERY);
    bool cr = false, lf = false;
    for (size_t got;
         !lf && !CatalogueStopping() && (got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
        for (size_t i = 0; i + unit <= got; i += unit) {
            const bool zero_high = unit == 1 || buffer[i + 1] == 0;
            cr = cr || (buffer[i] == '\r' && zero_high);
            lf = lf || (buffer[i] == '\n' && zero_high);
        }
    }
    std::clearerr(f);
    std::fseek(f, at, SEEK_SET);
    return cr && !lf ? '\r' : '\n';
}

// Reads and checks the header line of an opened reader.
FileFault ReadHeader(CatalogueReader* r) {
    unsigned char bom[3] = {0, 0, 0};
    size_t got = std::fread(bom, 1, 3, r->f);
    r->encoding = TextEncoding::Cp1251;
    long skip = 0;
    if (got >= 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF) {
        r->encoding = TextEncoding::Utf8;
        skip = 3;
    } else if (got >= 2 && bom[0] == 0xFF && bom[1] == 0xFE) {
        r->encoding = TextEncoding::Utf16LE;
        skip = 2;
    }
    if (std::ferror(r->f)) return FileFault::ReadError;
    std::clearerr(r->f);
    if (std::fseek(r->f, skip, SEEK_SET) != 0) return FileFault::ReadError;
    if (skip == 0 && WholeFileIsWideUtf8(r->f)) r->encoding = TextEncoding::Utf8;
    r->line_end = LineEndOf(r->f, r->encoding);
    r->nul_at = -1;
    long n = ReadDecodedLine(r, r->line, sizeof r->line);
    if (std::ferror(r->f)) return FileFault::ReadError;
    if (n == -1) return FileFault::Empty;
    r->line_no = 1;
    r->next_line = 2;
    if (n == -2) return FileFault::TooLongHeader;
    if (r->encoding == TextEncoding::Cp1251 &&
        (r->nul_at >= 0 || IsWideUtf8(r->line)))
        return FileFault::UnknownShape;
    if (std::strchr(r->line, '\t'))
        r->separator = '\t';
    else if (std::strchr(r->line, ';'))
        r->separator = ';';
    else if (std::strchr(r->line, ','))
        return FileFault::UnknownShape;
    else
        r->separator = '\t';
    r->quoted_titles = r->line[0] == '"';
    JoinRow(r, n);
    SplitLine(r);
    if (ReadsAsRecordLine(r)) return FileFault::NoHeader;
    if (NextNonBlankRow(r) == 0) return FileFault::NoRecords;
    return FileFault::NoFault;
}

}  // namespace

std::unique_ptr<CatalogueReader> NewCatalogueReader() {
    return std::unique_ptr<CatalogueReader>(new CatalogueReader());
}

FileFault OpenCatalogueStream(CatalogueReader* r, FILE* f) {
    r->f = f;
    r->own_file = false;
    r->encoding = TextEncoding::Cp1251;
    r->separator = '\t';
    r->quoted_titles = false;
    r->line_no = 0;
    r->next_line = 1;
    r->line[0] = 0;
    r->field_count = 0;
    r->look_count = 0;
    r->lacking = 0;
    r->nul_at = -1;
    r->raw_nul = -1;
    r->line_end = '\n';
    r->blank_run_end = 0;
    r->at_end = false;
    r->row_lone_crs = 0;
    r->lone_cr_lines = 0;
    return ReadHeader(r);
}

namespace {

// A device or a pipe has no end to count on: a line of /dev/zero never
// ends, and opening a pipe no one writes never returns.  (A folder is left
// to the first read, which fails.)
bool NotAFile(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode); }

// Opens `path` for reading, refusing a device or a pipe that its name
// shows before it is opened, and one that only the open file shows after.
FileFault OpenForReading(const char* path, FILE** f) {
    struct stat st;
    *f = nullptr;
    if (stat(path, &st) == 0 && NotAFile(st)) return FileFault::NotAFile;
    *f = FileOpen(path, "rb");
    if (!*f) return CatalogueStopping() ? FileFault::Stopped : FileFault::CannotOpen;
    if (fstat(fileno(*f), &st) == 0 && NotAFile(st)) {
        std::fclose(*f);
        *f = nullptr;
        return FileFault::NotAFile;
    }
    return FileFault::NoFault;
}

}  // namespace

FileFault CheckCatalogueFile(const char* path) {
    FILE* f = nullptr;
    const FileFault fault = OpenForReading(path, &f);
    if (f) std::fclose(f);
    return fault;
}

FileFault OpenCatalogue(CatalogueReader* r, const char* path) {
    FILE* f = nullptr;
    r->f = nullptr;
    const FileFault opened = OpenForReading(path, &f);
    if (opened != FileFault::NoFault) return opened;
    FileFault fault = OpenCatalogueStream(r, f);
    if (CatalogueStopping()) fault = FileFault::Stopped;   // whatever the header looked like when it was cut
    r->own_file = true;
    if (fault != FileFault::NoFault) CloseCatalogue(r);
    return fault;
}

void CloseCatalogue(CatalogueReader* r) {
    if (r->f && r->own_file) std::fclose(r->f);
    r->f = nullptr;
}

LineRead NextCatalogueLine(CatalogueReader* r) {
    const long n = ReadRow(r);
    if (n == -1) return LineRead::End;
    if (n == -2) {
        r->field_count = 0;
        return LineRead::TooLong;
    }
    SplitLine(r);
    return LineRead::Line;
}

namespace {

// The field of the split row that holds the byte at `at` of r->line.
size_t FieldAt(const CatalogueReader* r, long at) {
    size_t field = 0;
    const size_t n = r->field_count < CATFILE_FIELDS ? r->field_count : CATFILE_FIELDS;
    for (size_t i = 1; i < n; ++i)
        if (r->fields[i] - r->line <= at) field = i;
    return field;
}

}  // namespace

bool OnlyBlankLinesFollow(CatalogueReader* r) { return NextNonBlankRow(r) == 0; }

bool NextRecordLine(CatalogueReader* r, Bounds bounds, RecordLine* out) {
    if (r->lone_cr_lines > 0) {
        --r->lone_cr_lines;
        std::memset(out, 0, sizeof *out);
        out->fault = r->lone_cr_blank ? LineFault::Blank : LineFault::AfterLoneCR;
        out->line_no = r->lone_cr_next++;
        return true;
    }
    if (r->at_end) return false;
    const LineRead got = NextCatalogueLine(r);
    if (got == LineRead::End) return false;
    const uint32_t line_no = r->line_no;
    const uint32_t lone_crs = r->row_lone_crs;   // a look ahead below reads other rows
    if (got == LineRead::TooLong) {
        std::memset(out, 0, sizeof *out);
        out->fault = LineFault::TooLong;
    } else if (IsBlankFields(r)) {
        // One look ahead per run of blank rows, not one per row.
        if (line_no >= r->blank_run_end) {
            r->blank_run_end = NextNonBlankRow(r);
            if (r->blank_run_end == 0) {
                r->at_end = true;
                return false;
            }
        }
        std::memset(out, 0, sizeof *out);
        out->fault = LineFault::Blank;
    } else if (r->nul_at >= 0) {
        std::memset(out, 0, sizeof *out);
        out->fault = LineFault::NulByte;
        out->column = FieldAt(r, r->nul_at);
    } else if (r->lacking) {
        std::memset(out, 0, sizeof *out);
        out->fault = LineFault::LacksCharacter;
        out->code_point = r->lacking;
    } else {
        if (ParseRecordFields(r->fields, r->field_count, bounds, out))
            for (uint8_t i = 0; i < r->look_count; ++i) {
                LineNote note{NoteKind::LookAlike, 0, r->looks[i].code_point, 0, {}};
                CopyText(note.text, sizeof note.text, r->looks[i].text);
                AddNote(out, note);
            }
    }
    out->line_no = line_no;
    r->lone_cr_lines = lone_crs;
    r->lone_cr_next = line_no + 1;
    r->lone_cr_blank = out->fault == LineFault::Blank;
    return true;
}

const char* FileFaultText(FileFault fault) {
    switch (fault) {
    case FileFault::CannotOpen:
        return "файл не открывается";
    case FileFault::ReadError:
        return "файл не читается";
    case FileFault::Empty:
        return "файл пуст - в нем нет ни одной записи";
    case FileFault::NoRecords:
        return "в файле нет ни одной строки записи, только заголовок";
    case FileFault::NoHeader:
        return "нет строки заголовка (строка 1 - запись кабеля)";
    case FileFault::TooLongHeader:
        return "строка заголовка слишком длинная";
    case FileFault::UnknownShape:
        return "столбцы не разделены табуляцией или точкой с запятой";
    case FileFault::NotAFile:
        return "это не файл, а устройство или канал";
    case FileFault::Stopped:
        return "чтение файла прервано";
    case FileFault::NoFault:
        break;
    }
    return "";
}
