// Reading the catalogue file.
#include "catread.h"

#include <cstring>

#include "catnumber.h"
#include "text/codepage.h"
#include "text/files.h"
#include "text/utf8.h"

long ReadLine(FILE* f, char* buf, size_t size) {
    size_t len = 0;
    bool overflow = false;
    int c = std::getc(f);
    if (c == EOF) return -1;
    for (; c != EOF && c != '\n'; c = std::getc(f)) {
        if (len + 1 < size) {
            buf[len++] = static_cast<char>(c);
        } else if (c == '\r') {
            // A CR that ends the line is its line end, not a character.
            int next = std::getc(f);
            if (next == '\n' || next == EOF) break;
            std::ungetc(next, f);
            overflow = true;
        } else {
            overflow = true;
        }
    }
    if (len > 0 && buf[len - 1] == '\r' && !overflow) --len;
    buf[len] = 0;
    return overflow ? -2 : static_cast<long>(len);
}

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
                } else if (*q == sep) {
                    holds_sep = true;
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

// Reads one UTF-16 LE line into r->raw as UTF-8.  Returns the number of
// characters, -1 at the end of the file, -2 when it has more than
// CATLINE_MAX-1 characters.
long ReadUtf16Line(CatalogueReader* r) {
    size_t len = 0, chars = 0;
    bool any = false, overflow = false;
    uint32_t high = 0;   // a high surrogate waiting for its low half
    for (;;) {
        int lo = std::getc(r->f);
        if (lo == EOF) break;
        int hi = std::getc(r->f);
        any = true;
        if (hi == EOF) break;   // an odd last byte is no character
        uint32_t unit = static_cast<uint32_t>(lo) | static_cast<uint32_t>(hi) << 8;
        if (unit == '\n') break;
        if (unit >= 0xD800 && unit < 0xDC00) {
            high = unit;
            continue;
        }
        uint32_t cp = unit;
        if (unit >= 0xDC00 && unit < 0xE000)
            cp = high ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : '?';
        else if (high)
            cp = '?';   // a lone high half stands for nothing
        high = 0;
        ++chars;
        if (len + 4 < sizeof r->raw)
            len += Utf8Encode(cp, r->raw + len);
        else
            overflow = true;
    }
    if (!any) return -1;
    if (!overflow && len > 0 && r->raw[len - 1] == '\r') {
        --len;
        --chars;
    }
    r->raw[len] = 0;
    return overflow || chars > CATLINE_MAX - 1 ? -2 : static_cast<long>(chars);
}

// Reads one UTF-8 line into r->raw.  Returns as ReadUtf16Line.
long ReadUtf8Line(CatalogueReader* r) {
    long n = ReadLine(r->f, r->raw, sizeof r->raw);
    if (n < 0) return n;
    size_t chars = 0;
    for (long i = 0; i < n; ++i) {
        if (r->raw[i] == 0) r->raw[i] = '?';
        if ((static_cast<unsigned char>(r->raw[i]) & 0xC0) != 0x80) ++chars;
    }
    return chars > CATLINE_MAX - 1 ? -2 : static_cast<long>(chars);
}

// Reads the next line into r->line, in CP1251, unsplit.  Returns its
// length, -1 at the end, -2 when it is too long.
long ReadDecodedLine(CatalogueReader* r) {
    long n;
    switch (r->encoding) {
    case TextEncoding::Cp1251:
        return ReadLine(r->f, r->line, sizeof r->line);
    case TextEncoding::Utf8:
        n = ReadUtf8Line(r);
        break;
    default:
        n = ReadUtf16Line(r);
        break;
    }
    if (n < 0) {
        r->line[0] = 0;
        return n;
    }
    return static_cast<long>(Utf8ToCp1251(r->raw, r->line, sizeof r->line));
}

// Splits r->line into r->fields by the file's rules.
void SplitLine(CatalogueReader* r) {
    const bool name_as_written = r->separator == '\t' && !r->quoted_titles;
    r->field_count = SplitRow(r->line, r->separator, name_as_written, r->fields, CATFILE_FIELDS);
}

// True when field `i` of a split line begins with a number.
bool FieldIsNumber(const CatalogueReader* r, size_t i) {
    return i < r->field_count && i < CATFILE_FIELDS && StartsWithNumber(r->fields[i]);
}

// True when the split line reads as a record line: the six values and the
// twist are numbers, the metal a number or a table name.
bool ReadsAsRecordLine(const CatalogueReader* r) {
    if (r->field_count < CATLINE_FIELDS_USED) return false;
    for (const ParamSpec& p : PARAMS)
        if (!FieldIsNumber(r, p.column)) return false;
    const char* metal = r->fields[7];
    if (StartsWithNumber(metal)) return true;
    for (const char* m : MetalTable)
        if (std::strcmp(m, metal) == 0) return true;
    return false;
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
    long n = ReadDecodedLine(r);
    if (std::ferror(r->f)) return FileFault::ReadError;
    if (n == -1) return FileFault::Empty;
    r->line_no = 1;
    if (n == -2) return FileFault::TooLongHeader;
    if (r->encoding == TextEncoding::Cp1251 &&
        (std::strlen(r->line) != static_cast<size_t>(n) || IsWideUtf8(r->line)))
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
    SplitLine(r);
    if (ReadsAsRecordLine(r)) return FileFault::NoHeader;
    return FileFault::NoFault;
}

}  // namespace

FileFault OpenCatalogueStream(CatalogueReader* r, FILE* f) {
    r->f = f;
    r->own_file = false;
    r->encoding = TextEncoding::Cp1251;
    r->separator = '\t';
    r->quoted_titles = false;
    r->line_no = 0;
    r->line[0] = 0;
    r->field_count = 0;
    return ReadHeader(r);
}

FileFault OpenCatalogue(CatalogueReader* r, const char* path) {
    FILE* f = FileOpen(path, "rb");
    if (!f) {
        r->f = nullptr;
        return FileFault::CannotOpen;
    }
    FileFault fault = OpenCatalogueStream(r, f);
    r->own_file = true;
    if (fault != FileFault::NoFault) CloseCatalogue(r);
    return fault;
}

void CloseCatalogue(CatalogueReader* r) {
    if (r->f && r->own_file) std::fclose(r->f);
    r->f = nullptr;
}

LineRead NextCatalogueLine(CatalogueReader* r) {
    long n = ReadDecodedLine(r);
    if (n == -1) return LineRead::End;
    ++r->line_no;
    if (n == -2) {
        r->field_count = 0;
        return LineRead::TooLong;
    }
    SplitLine(r);
    return LineRead::Line;
}

namespace {

// True when every field of the split line is blank.
bool IsBlankFields(const CatalogueReader* r) {
    for (size_t i = 0; i < r->field_count && i < CATFILE_FIELDS; ++i)
        if (!IsBlankLine(r->fields[i])) return false;
    return true;
}

}  // namespace

bool OnlyBlankLinesFollow(CatalogueReader* r) {
    long at = std::ftell(r->f);
    if (at < 0) return false;
    bool blank = true;
    for (long n; blank && (n = ReadDecodedLine(r)) != -1;) {
        blank = n != -2;
        if (!blank) break;
        SplitLine(r);   // a spreadsheet's empty row is separators only
        blank = IsBlankFields(r);
    }
    std::clearerr(r->f);
    std::fseek(r->f, at, SEEK_SET);
    r->line[0] = 0;
    r->field_count = 0;
    return blank;
}


bool NextRecordLine(CatalogueReader* r, Bounds bounds, SendLine* out) {
    const LineRead got = NextCatalogueLine(r);
    if (got == LineRead::End) return false;
    const uint32_t line_no = r->line_no;
    if (got == LineRead::TooLong) {
        std::memset(out, 0, sizeof *out);
        out->fault = LineFault::TooLong;
    } else if (IsBlankFields(r)) {
        if (OnlyBlankLinesFollow(r)) return false;
        std::memset(out, 0, sizeof *out);
        out->fault = LineFault::Blank;
    } else {
        const size_t nf = r->field_count < CATFILE_FIELDS ? r->field_count : CATFILE_FIELDS;
        ParseRecordFields(r->fields, nf, bounds, out);
    }
    out->line_no = line_no;
    return true;
}


const char* FileFaultText(FileFault fault) {
    switch (fault) {
    case FileFault::CannotOpen:
        return "файл не открывается";
    case FileFault::ReadError:
        return "файл не читается";
    case FileFault::Empty:
        return "нет строки заголовка";
    case FileFault::NoHeader:
        return "нет строки заголовка (строка 1 - запись кабеля)";
    case FileFault::TooLongHeader:
        return "строка заголовка слишком длинная";
    case FileFault::UnknownShape:
        return "столбцы не разделены табуляцией или точкой с запятой";
    case FileFault::NoFault:
        break;
    }
    return "";
}

