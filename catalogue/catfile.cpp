// The catalogue text file: writer, line reading and the two readers.
#include "catfile.h"

#include <cerrno>
#include <cmath>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "text/codepage.h"
#include "text/files.h"
#include "text/utf8.h"
#include "replace.h"


namespace {

// Turns cable records into tab-separated CP1251 lines and reads such files back, also when they
// come as UTF-8 or UTF-16 or with semicolons. Output goes to a partial file that takes the final
// name in CommitOutput, provided no write failed. Input passes from ReadHeader, which settles
// encoding and separator for all later lines, through ReadDecodedLine and SplitLine to
// ParseRecordFields, which fills a record and forces its numbers into bounds. The reader has one
// line buffer: its field pointers lie in it and hold until the next read.
const char* const COLUMN_TITLES[10] = {
    "Название кабеля", "Диаметр(мм)", "Сечение(мм2)", "КУ", "R погон(Ом/км)",
    "Rcu удел(Ом*мм2/м)", "Ral удел(Ом*мм2/м)", "Металл ТПЖ", "Укрутка (K1*K2)", "#"};

// Appends `text` to buf at *len.  Returns false (leaving *len) when it
// would not fit with the terminating zero byte.
bool Append(char* buf, size_t size, size_t* len, const char* text) {
    size_t n = std::strlen(text);
    // The 1 is the zero byte that memcpy takes along with the text: with 5 of 8 bytes used, "ab"
    // still fits and "abc" does not.
    if (*len + n + 1 > size) return false;
    std::memcpy(buf + *len, text, n + 1);
    *len += n;
    return true;
}

bool AppendNumber(char* buf, size_t size, size_t* len, double v, char separator) {
    // The widest 32-bit float takes 47 characters in "%f": a sign, 39 digits, the point and 6
    // decimals.
    char num[64];
    return FormatNumber(num, sizeof num, v, separator) > 0 && Append(buf, size, len, num);
}

// Goes by fixed character codes, not the locale: '\t' to '\r' spans tab, LF, VT, FF and CR. The
// CP1251 no-break space (0xA0) is not blank.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Forces parameter `p` of `r`, read from field `p.column`, into the bounds
// `lo`..`hi`.  Returns false when the rule refuses the value.
bool ReadParam(char** f, size_t nf, const ParamSpec& p, const ParamBound& lo,
               const ParamBound& hi, CableRecord* r) {
    // A missing column reads as empty text, which ParseNumber makes 0. Narrowing comes before the
    // bounds, so that they test the very value that is stored.
    float v = static_cast<float>(ParseNumber(p.column < nf ? f[p.column] : ""));
    if (ForceIntoRange(&v, lo, hi) == Forced::Refused) return false;
    r->*p.field = v;
    return true;
}

// Fields of a data line: name, eight values, and as many more as a line
// can hold (which nobody reads).
constexpr size_t FIELDS_USED = 9;

}  // namespace

// --- Numbers -------------------------------------------------------------

size_t FormatNumber(char* buf, size_t size, double v, char separator) {
    int n = std::snprintf(buf, size, "%f", v);
    // snprintf returns the length it wanted, so n of `size` or more means a cut number; the buffer
    // is emptied rather than left with wrong digits.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size) buf[0] = 0;
        return 0;
    }
    // "%f" prints the locale's own decimal point, so both marks are looked for: 1.5 becomes
    // "1.500000", or "1,500000" with a comma as separator.
    for (char* p = buf; *p; ++p)
        if (*p == '.' || *p == ',') *p = separator;
    return static_cast<size_t>(n);
}

// Looks no further than the first digit: "12 x" and "-3" pass, while ".5", "nan" and empty text do
// not. The header check and the metal column both decide by this test.
bool StartsWithNumber(const char* text) {
    while (IsBlank(*text)) ++text;
    if (*text == '+' || *text == '-') ++text;
    return *text >= '0' && *text <= '9';
}

double ParseNumber(const char* text) {
    while (IsBlank(*text)) ++text;
    char copy[512];
    size_t n = CopyText(copy, sizeof copy, text);
    // strtod takes only the current locale's point, so either mark is turned into that one. It
    // stops at the first character that does not belong: "2,5 x" gives 2.5, and text without a
    // number gives 0.
    const char point = *std::localeconv()->decimal_point;
    for (size_t i = 0; i < n; ++i)
        if (copy[i] == ',' || copy[i] == '.') copy[i] = point;
    return std::strtod(copy, nullptr);
}

int32_t ParseInt(const char* text) {
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long v = 0;
    // Digits are no longer added once v is past INT_MAX, so v itself cannot overflow:
    // "99999999999" stops growing at 9999999999 and comes back as INT_MAX.
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v <= INT_MAX) v = v * 10 + (*text - '0');
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(v);
}

// --- Writer --------------------------------------------------------------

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
        // The value column's title is a single blank, so item 7 gives "007", a tab, a blank and a
        // tab. The header thus ends in a tab, which a record line does not.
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
    // From here on `ok` carries the first failure through: once an Append fails, the && chains
    // skip all later ones, so no column can land in the wrong place.
    bool ok = Append(buf, size, &len, name);
    for (float v : before_metal)
        ok = ok && Append(buf, size, &len, "\t") && AppendNumber(buf, size, &len, v, separator);
    char count[8];
    std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(r.item_count));
    // The metal stands between the six numbers and the twist, which is why the twist is not in the
    // array above.
    ok = ok && Append(buf, size, &len, "\t") && Append(buf, size, &len, metal) &&
         Append(buf, size, &len, "\t") && AppendNumber(buf, size, &len, r.twist, separator) &&
         Append(buf, size, &len, "\t") && Append(buf, size, &len, count);
    // Handed to LabelText anew for each item, so a label must be appended before the next call.
    char scratch[8];
    for (const CoefficientItem& it : r.items)
        ok = ok && Append(buf, size, &len, "\t") &&
             Append(buf, size, &len, LabelText(it.label_index, scratch)) &&
             Append(buf, size, &len, "\t") && AppendNumber(buf, size, &len, it.value, separator);
    // A line that does not fit is dropped whole; the 0 makes WriteRecordLine fail before it writes
    // a byte.
    if (!ok) {
        if (size) buf[0] = 0;
        return 0;
    }
    return len;
}

namespace {

bool WriteLine(FILE* f, const char* line, size_t len) {
    // The CR and LF are written out because OpenOutput opens the file in binary mode, where no
    // line end is translated.
    return std::fwrite(line, 1, len, f) == len && std::fwrite("\r\n", 1, 2, f) == 2;
}

}  // namespace

bool WriteHeader(FILE* f) {
    // An item takes 6 bytes of the header, so a hundred of them use 600 of these 1024.
    char line[1024];
    size_t len = FormatHeader(line, sizeof line);
    return len > 0 && WriteLine(f, line, len);
}

bool WriteRecordLine(FILE* f, const CableRecord& r, char separator) {
    // Static, so one buffer serves all calls and two threads must not write records at the same
    // time.
    static char line[CATLINE_MAX];
    size_t len = FormatRecordLine(line, sizeof line, r, separator);
    return len > 0 && WriteLine(f, line, len);
}

// --- Writing a file that replaces another ----------------------------------

void PartialName(const char* name, char* out, size_t size) {
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    const char* bslash = std::strrchr(name, '\\');
    // A dot before the last slash belongs to a folder, not to an extension. "a/b.txt" becomes
    // "a/b.partial.txt", and "d.x/list" becomes "d.x/list.partial".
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
    // The result true says only that the file is open. A header that failed to write shows in
    // o->ok, and then OutputRecord and CommitOutput both refuse.
    o->ok = WriteHeader(o->f);
    return true;
}

bool OutputRecord(OutputFile* o, const CableRecord& r) {
    // One failed write stops the output for good: o->ok is not set again before the next
    // OpenOutput, so no record follows a gap.
    if (!o->ok || !o->f) return false;
    o->ok = WriteRecordLine(o->f, r, o->separator);
    if (o->ok) ++o->records;
    return o->ok;
}

bool CommitOutput(OutputFile* o) {
    if (!o->f) return false;
    // FinishFile stands first so that it runs even after a failed write; with the operands
    // swapped, && would skip it.
    bool ok = FinishFile(o->f) && o->ok;
    o->f = nullptr;
    // The partial file is put in place only when every write and the finish succeeded; otherwise
    // the file called `name` is not touched here.
    o->ok = ok && PutFileInPlace(o->partial, o->name);
    return o->ok;
}

// Ends the output without putting it in place, so what was written stays under the partial name.
// After CommitOutput it does nothing, since o->f is null by then.
void KeepPartial(OutputFile* o) {
    if (!o->f) return;
    if (!FinishFile(o->f)) o->ok = false;
    o->f = nullptr;
}

// --- Reading -------------------------------------------------------------

long ReadLine(FILE* f, char* buf, size_t size) {
    size_t len = 0;
    bool overflow = false;
    int c = std::getc(f);
    // Only an end of file before any character gives -1: an empty line returns 0, and a last line
    // without a line end is still returned.
    if (c == EOF) return -1;
    for (; c != EOF && c != '\n'; c = std::getc(f)) {
        // One byte is kept for the zero, so `size` 8 holds 7 characters. A longer line is still
        // read to its end, so that the next call starts on a fresh line.
        if (len + 1 < size) {
            buf[len++] = static_cast<char>(c);
        } else if (c == '\r') {
            // A CR that ends the line is its line end, not a character.
            int next = std::getc(f);
            // The buffer is full here, so this CR is let pass only as part of the line end.
            // Without the look ahead, a line of exactly size-1 characters would be refused for its
            // CR LF.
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

// Cuts the line in place and counts all its fields, though it stores only the first `max`; the
// result may therefore exceed `max`. "a", tab, tab, "b" gives three fields, the middle one empty,
// and an empty line gives one.
size_t SplitFields(char* line, char** fields, size_t max) {
    size_t n = 0;
    for (char* p = line;; ++p) {
        if (n < max) fields[n] = p;
        ++n;
        while (*p && *p != '\t') ++p;
        if (!*p) return n;
        *p = 0;
    }
}

bool IsBlankLine(const char* line) {
    for (; *line; ++line)
        if (!IsBlank(*line)) return false;
    return true;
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
        // The low byte comes first: 0x1A then 0x04 makes 0x041A.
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
        // Leaves room for the longest UTF-8 character, four bytes, and the zero byte after it.
        if (len + 4 < sizeof r->raw)
            len += Utf8Encode(cp, r->raw + len);
        else
            overflow = true;
    }
    // An empty line has set `any` through its line end, so it returns 0 and is not taken for the
    // end of the file.
    if (!any) return -1;
    // The CR was counted as a character above, so it is taken off both counts; the length limit
    // applies to the text alone.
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
        // The conversion is given no length and would end at a zero byte, losing the rest of the
        // line.
        if (r->raw[i] == 0) r->raw[i] = '?';
        // Bytes of the form 10xxxxxx continue a character and are not counted, so two Cyrillic
        // letters in four bytes count as 2. The limit is thus in characters, as for the other
        // encodings.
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
        // The text went into r->raw, so r->line would otherwise still show the line before.
        r->line[0] = 0;
        return n;
    }
    return static_cast<long>(Utf8ToCp1251(r->raw, r->line, sizeof r->line));
}

// Splits r->line into r->fields at the file's separator.  A field that
// starts with a quote and ends with the quote before the next separator
// (inner quotes doubled) is one field even when it holds the separator; it
// is unquoted unless it is the name of a tab-separated file that our
// writers may have written as it stands (see the header).
void SplitLine(CatalogueReader* r) {
    const char sep = r->separator;
    size_t n = 0;
    char* p = r->line;
    for (;;) {
        char* field = p;
        bool taken = false;
        if (*p == '"') {
            char* q = p + 1;
            bool doubled = false, holds_sep = false, closed = false;
            for (; *q; ++q) {
                if (*q == '"') {
                    // A quote followed by another is text; the first one that stands alone closes
                    // the field.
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
            // A closing quote must be followed by the separator or the line's end. Otherwise, as
            // in "A" x, nothing has been changed yet and the field is split below as plain text,
            // quotes included.
            if (closed && (q[1] == sep || q[1] == 0)) {
                // FormatRecordLine writes a name without quoting it, so a plain "A" at the start
                // of a tab-separated line may be the name itself and keeps its quotes. Doubled
                // quotes, a separator inside or a quoted header show that the quotes were added.
                const bool unquote = sep != '\t' || n != 0 || doubled || holds_sep || r->quoted_titles;
                char* next = q + 1;
                // Must be read before the separator is overwritten with the zero byte below.
                const bool more = *next == sep;
                if (unquote) {
                    // Unquoting in place works because `out` starts one byte behind `in` and never
                    // catches up: "a""b" becomes a"b.
                    char* out = p;
                    for (char* in = p + 1; in < q; ++in) {
                        *out++ = *in;
                        if (*in == '"') ++in;   // "" stands for one quote
                    }
                    *out = 0;
                } else {
                    *next = 0;
                }
                // Fields past the array are counted but not stored, so whoever reads r->fields
                // must check the index against CATFILE_FIELDS as well as field_count.
                if (n < CATFILE_FIELDS) r->fields[n] = field;
                ++n;
                if (!more) break;
                p = next + 1;
                taken = true;
            }
        }
        if (taken) continue;
        while (*p && *p != sep) ++p;
        if (n < CATFILE_FIELDS) r->fields[n] = field;
        ++n;
        if (!*p) break;
        *p++ = 0;
    }
    r->field_count = n;
}

// True when field `i` of a split line begins with a number.
bool FieldIsNumber(const CatalogueReader* r, size_t i) {
    return i < r->field_count && i < CATFILE_FIELDS && StartsWithNumber(r->fields[i]);
}

// True when the split line reads as a record line: the six values and the
// twist are numbers, the metal a number or a table name.
bool ReadsAsRecordLine(const CatalogueReader* r) {
    // This check also guards the direct use of field 7 below.
    if (r->field_count < FIELDS_USED) return false;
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
    // Asked before clearerr, which would wipe the error. The clearing is for files shorter than
    // three bytes, where the read above has hit the end.
    if (std::ferror(r->f)) return FileFault::ReadError;
    std::clearerr(r->f);
    // Goes back to just after the mark, or to the start when there is none, since up to three
    // bytes of the title line have been consumed.
    if (std::fseek(r->f, skip, SEEK_SET) != 0) return FileFault::ReadError;
    long n = ReadDecodedLine(r);
    if (std::ferror(r->f)) return FileFault::ReadError;
    if (n == -1) return FileFault::Empty;
    r->line_no = 1;
    if (n == -2) return FileFault::TooLongHeader;
    // A length that differs from strlen means a zero byte in the line, as UTF-16 has for Latin
    // letters and digits. Without a byte-order mark such a file is refused, not read as CP1251.
    if (r->encoding == TextEncoding::Cp1251 &&
        (std::strlen(r->line) != static_cast<size_t>(n) || IsWideUtf8(r->line)))
        return FileFault::UnknownShape;
    // A tab wins over a semicolon, which may then be plain text. A comma is refused as separator
    // because it may also be a decimal mark: "1,5" would fall into two cells.
    if (std::strchr(r->line, '\t'))
        r->separator = '\t';
    else if (std::strchr(r->line, ';'))
        r->separator = ';';
    else if (std::strchr(r->line, ','))
        return FileFault::UnknownShape;
    else
        r->separator = '\t';
    // Must be set before SplitLine, which uses it here and for every later line. FormatHeader puts
    // no quotes round the first title, so a quoted one tells that another program saved the file.
    r->quoted_titles = r->line[0] == '"';
    SplitLine(r);
    // Without this check the first cable of a file that lacks a header would be silently taken for
    // the titles.
    if (ReadsAsRecordLine(r)) return FileFault::NoHeader;
    return FileFault::NoFault;
}

}  // namespace

// The stream must be seekable and stand at its start, because ReadHeader seeks from the beginning
// of the file. It stays the caller's: CloseCatalogue only forgets it.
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
    // Set after OpenCatalogueStream, which clears it, and before CloseCatalogue, which would
    // otherwise leave the file open.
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
    // A line that is too long is counted too, so line numbers keep matching the file.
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

// Looks ahead from the current place and then returns there. The look ahead overwrites r->line, so
// the fields of the current line are gone afterwards; line_no stays, because the lines are read
// past NextCatalogueLine.
bool OnlyBlankLinesFollow(CatalogueReader* r) {
    long at = std::ftell(r->f);
    if (at < 0) return false;
    bool blank = true;
    for (long n; blank && (n = ReadDecodedLine(r)) != -1;) {
        // A line too long to read counts as content, whatever it holds.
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

// --- The lines of records ----------------------------------------------------

bool ParseRecordFields(char** f, size_t nf, Bounds bounds, SendLine* out) {
    // Wipes the whole result, line_no included, so a caller must set the line number after this
    // call.
    std::memset(out, 0, sizeof *out);
    if (nf < FIELDS_USED) {
        out->fault = LineFault::TooFewFields;
        return false;
    }
    CableRecord& r = out->record;
    CopyText(r.name, NAME_SIZE, f[0]);
    const bool console = bounds == Bounds::Console;
    for (const ParamSpec& p : PARAMS) {
        // The nine fields are known to exist by now, so FIELDS_USED serves as the count. The first
        // refused value ends the parse, and the record is then only partly filled.
        if (!ReadParam(f, FIELDS_USED, p, console ? p.cli_lo : p.lo, console ? p.cli_hi : p.hi, &r)) {
            out->fault = LineFault::NotFinite;
            out->column = p.column;
            return false;
        }
    }
    int metal = -1;
    if (StartsWithNumber(f[7])) {
        // The number is cut to a signed byte before it is forced into 0..6: 9 gives 6, 260 gives
        // 4, and 200 becomes -56 and gives 0.
        int m = static_cast<int8_t>(static_cast<uint8_t>(ParseInt(f[7])));
        metal = m > 6 ? 6 : m < 0 ? 0 : m;
    } else {
        // A name must match its table text byte for byte; a difference in case or a trailing blank
        // makes it unknown.
        for (size_t i = 0; i < METAL_COUNT && metal < 0; ++i)
            if (std::strcmp(MetalTable[i], f[7]) == 0) metal = static_cast<int>(i);
    }
    if (metal < 0) {
        out->fault = LineFault::UnknownMetal;
        out->column = 7;
        return false;
    }
    out->metal_index = static_cast<uint8_t>(metal);
    CopyText(r.metal, METAL_SIZE, MetalTable[metal]);
    return true;
}

bool ParseSendLine(char* line, SendLine* out) {
    char* f[FIELDS_USED];
    // With fewer than nine fields the rest of `f` is not set; ParseRecordFields refuses such a
    // line before it looks at them.
    size_t nf = SplitFields(line, f, FIELDS_USED);
    return ParseRecordFields(f, nf, Bounds::Console, out);
}

LineFault ParseLoadLine(char* line, CableRecord* r) {
    static SendLine v;
    // Tested first, because SplitFields cuts the line in place and would leave only its first
    // field to look at.
    if (IsBlankLine(line)) return LineFault::Blank;
    char* f[FIELDS_USED];
    size_t nf = SplitFields(line, f, FIELDS_USED);
    // On a fault *r keeps what it held, since the parse went into `v`.
    if (!ParseRecordFields(f, nf, Bounds::Window, &v)) return v.fault;
    *r = v.record;
    ResetItems(r);
    return LineFault::NoFault;
}

// False means no more records. A line that cannot be used still returns true, with the reason in
// out->fault, so that the caller can count it.
bool NextRecordLine(CatalogueReader* r, Bounds bounds, SendLine* out) {
    const LineRead got = NextCatalogueLine(r);
    if (got == LineRead::End) return false;
    const uint32_t line_no = r->line_no;
    if (got == LineRead::TooLong) {
        std::memset(out, 0, sizeof *out);
        out->fault = LineFault::TooLong;
    } else if (IsBlankFields(r)) {
        // Blank lines at the end of the file end the records, while one with anything after it is
        // reported as a fault.
        if (OnlyBlankLinesFollow(r)) return false;
        std::memset(out, 0, sizeof *out);
        out->fault = LineFault::Blank;
    } else {
        const size_t nf = r->field_count < CATFILE_FIELDS ? r->field_count : CATFILE_FIELDS;
        ParseRecordFields(r->fields, nf, bounds, out);
    }
    // Comes last because each branch above clears *out.
    out->line_no = line_no;
    return true;
}

// --- The window's loader -------------------------------------------------

LoadResult LoadCatalogueFile(const char* path, CableCatalogue* into) {
    LoadResult res;
    std::memset(&res, 0, sizeof res);
    static CatalogueReader in;
    const FileFault fault = OpenCatalogue(&in, path);
    res.opened = fault != FileFault::CannotOpen;
    // An empty file loads as a header alone: no record.
    if (fault != FileFault::NoFault && fault != FileFault::Empty) {
        // A file that cannot be used leaves `into` as it was.
        res.fault = fault;
        return res;
    }
    static SendLine v;
    while (fault == FileFault::NoFault && NextRecordLine(&in, Bounds::Window, &v)) {
        ++res.lines;
        // Once the slots are full the loop goes on only to count, so `lines` is the sum of
        // `loaded` and `left_out`.
        if (res.loaded == CATALOGUE_SLOTS) {
            ++res.left_out;
            continue;
        }
        // A refused line takes a slot too, so later cables keep their places: of three lines with
        // the second refused, `filled` is 1, 0, 1, `loaded` is 3 and `refused` is 1.
        const uint32_t slot = res.loaded++;
        CableRecord& r = into->records[slot];
        if (v.fault == LineFault::NoFault) {
            r = v.record;
            ResetItems(&r);
            into->filled[slot] = 1;
            continue;
        }
        std::memset(&r, 0, sizeof r);
        into->filled[slot] = 0;
        if (res.refused < LOAD_REFUSALS_KEPT)
            res.refusals[res.refused] = {v.line_no, slot, v.fault, v.column};
        // Counts every refusal, also those beyond LOAD_REFUSALS_KEPT, so it can exceed the number
        // of entries in `refusals`.
        ++res.refused;
    }
    // Must come before CloseCatalogue, which drops the stream. For an empty file OpenCatalogue has
    // already closed it, hence the test for null.
    if (in.f && std::ferror(in.f)) res.fault = FileFault::ReadError;
    CloseCatalogue(&in);
    // Only the flags of the slots left over are cleared; their records keep their old contents.
    for (uint32_t i = res.loaded; i < CATALOGUE_SLOTS; ++i) into->filled[i] = 0;
    into->count = res.loaded;
    into->download = res.loaded;
    return res;
}

// Callers must use the returned pointer, not `buf`, which stays untouched when the text is fixed.
// Columns are counted from 0 inside and shown from 1, so the metal's 7 reads as 8.
const char* LineFaultText(LineFault fault, size_t column, char* buf, size_t size) {
    switch (fault) {
    case LineFault::UnknownMetal:
        std::snprintf(buf, size, "металл (столбец %zu) не число и не название из списка", column + 1);
        return buf;
    case LineFault::NotFinite:
        std::snprintf(buf, size, "в столбце %zu не число (nan, inf) без границы для него", column + 1);
        return buf;
    case LineFault::Blank:
        return "пустая строка";
    case LineFault::TooLong:
        std::snprintf(buf, size, "длиннее %zu символов", CATLINE_MAX - 1);
        return buf;
    case LineFault::TooFewFields:
        return "меньше девяти полей";
    case LineFault::NoFault:
        break;
    }
    return "";
}

// The texts are UTF-8 literals that need no buffer, and NoFault gives an empty one.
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
