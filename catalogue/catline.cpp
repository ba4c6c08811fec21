// One record line of the catalogue file.
#include "catline.h"

#include <cstdio>
#include <cstring>

#include "catnumber.h"
#include "text/codepage.h"
#include "text/utf8.h"

namespace {

// This is also the index of the "#" column, so a line may stop right after the metal and still be
// taken. Everything from "#" on is optional and is read through FieldOrEmpty.
constexpr size_t FIELDS_USED = CATLINE_FIELDS_USED;

// Reads parameter `p` of `out->record` from field `p.column` and forces it
// into the bounds `lo`..`hi`, noting a value brought to a bound.  Returns
// false (the fault set) when the cell is not a number or the rule refuses
// the value.
bool ReadParam(char** f, const ParamSpec& p, const ParamBound& lo, const ParamBound& hi, RecordLine* out) {
    // The field is indexed without a length check; ParseRecordFields has already refused lines
    // with fewer than FIELDS_USED fields.
    const char* cell = f[p.column];
    double d = 0;
    if (!ReadNumberCell(cell, &d)) {
        out->fault = LineFault::NotANumber;
        out->column = p.column;
        CopyText(out->cell, sizeof out->cell, cell);
        return false;
    }
    // Narrowed before the bounds are applied, so the value tested is the very float that gets
    // stored, not a double that could still round afterwards.
    float v = static_cast<float>(d);
    // ForceIntoRange works on `v` in place; from here on `v` is the value after forcing.
    const Forced verdict = ForceIntoRange(&v, lo, hi);
    if (verdict == Forced::Refused) {
        out->fault = LineFault::NotFinite;
        out->column = p.column;
        return false;
    }
    if (verdict == Forced::ToBound) {
        // The note pairs the cell as typed with the value taken: with an upper bound of 25, a cell
        // "30" leaves the text "30" and the bound 25.
        LineNote note{NoteKind::Forced, static_cast<uint8_t>(p.column), 0, v, {}};
        CopyText(note.text, sizeof note.text, cell);
        AddNote(out, note);
    }
    out->record.*p.field = v;
    return true;
}

// The metal index of field `text`: a whole number (its low 8 bits as a
// signed value, brought to 0..6) or a table name; -1 when it is neither.
int MetalOf(const char* text) {
    int32_t n = 0;
    if (ReadIntegerCell(text, &n)) {
        // Only the low byte counts: 9 gives 6, -1 gives 0, and 200 becomes -56 and so gives 0.
        const int m = static_cast<int8_t>(static_cast<uint8_t>(n));
        return m > 6 ? 6 : m < 0 ? 0 : m;
    }
    // Names are compared exactly, so a difference in case or a stray blank makes the metal
    // unknown.
    for (size_t i = 0; i < METAL_COUNT; ++i)
        if (std::strcmp(MetalTable[i], text) == 0) return static_cast<int>(i);
    return -1;
}

// The label index of a label cell: a CoefficientLabels text, or "?N" as
// the writer writes an index past the table; -1 when it is neither.
int LabelOf(const char* text) {
    for (size_t i = 0; i < LABEL_COUNT; ++i)
        if (std::strcmp(CoefficientLabels[i], text) == 0) return static_cast<int>(i);
    int32_t n = 0;
    // The digit test keeps out signs and blanks after the "?". An index inside the table is
    // refused in this form, since it has a text of its own, and 255 is the most that the item's
    // one-byte label can hold.
    if (text[0] == '?' && text[1] >= '0' && text[1] <= '9' && ReadIntegerCell(text + 1, &n) &&
        n >= static_cast<int32_t>(LABEL_COUNT) && n <= 255) {
        char again[8];   // one spelling per index: "?19", never "?019" or "? 19"
        if (std::strcmp(LabelText(static_cast<uint8_t>(n), again), text) == 0) return n;
    }
    return -1;
}

// Field `c` of the split line, or "" where the line has no such field.
const char* FieldOrEmpty(char** f, size_t nf, size_t c) { return c < nf ? f[c] : ""; }

// Refuses the line with `fault` at `column`, showing `cell`.
bool RefuseCell(RecordLine* out, LineFault fault, size_t column, const char* cell) {
    // The result is the same on every call, so that a caller can set the fault and leave in one
    // return statement.
    out->fault = fault;
    out->column = column;
    CopyText(out->cell, sizeof out->cell, cell);
    return false;
}

// Reads item `k` from its label and value cells; a pair left wholly empty
// is a free item.
bool ReadItem(char** f, size_t nf, size_t k, RecordLine* out) {
    // The value stands in the column right after its label. A fault is reported at whichever of
    // the two cells caused it.
    const size_t at = ItemLabelColumn(k);
    const char* label = FieldOrEmpty(f, nf, at);
    const char* value = FieldOrEmpty(f, nf, at + 1);
    CoefficientItem& it = out->record.items[k];
    // Both cells must be blank. A pair with just one of them filled goes on to the checks below
    // and is not quietly taken as free.
    if (IsBlankLine(label) && IsBlankLine(value)) {
        it = {LABEL_FREE, 0.0f};
        return true;
    }
    const int index = LabelOf(label);
    if (index < 0) return RefuseCell(out, LineFault::UnknownLabel, at, label);
    double v = 0;
    if (!ReadNumberCell(value, &v)) return RefuseCell(out, LineFault::NotANumber, at + 1, value);
    it = {static_cast<uint8_t>(index), static_cast<float>(v)};
    return true;
}

// Reads the item count and the items; a line whose columns from the "#" on
// are all empty or missing gets the free items of a record typed by hand.
bool ReadItems(char** f, size_t nf, RecordLine* out) {
    CableRecord& r = out->record;
    bool any = false;
    // The bound `c < nf` keeps the loop to fields that were found, and CATLINE_COLUMNS leaves out
    // the empty field after a trailing separator.
    for (size_t c = COL_ITEM_COUNT; c < nf && c < CATLINE_COLUMNS; ++c) any = any || !IsBlankLine(f[c]);
    if (!any) {
        ResetItems(&r);
        return true;
    }
    const char* count = FieldOrEmpty(f, nf, COL_ITEM_COUNT);
    int32_t n = 0;
    // The range is tested on the full integer before narrowing; otherwise 256 would be stored as
    // 0.
    if (!ReadIntegerCell(count, &n) || n < 0 || n > 255)
        return RefuseCell(out, LineFault::BadItemCount, COL_ITEM_COUNT, count);
    r.item_count = static_cast<uint8_t>(n);
    // The count is stored but does not limit this loop: all ITEM_COUNT pairs are read whatever "#"
    // says, and those past the line's end read as empty and become free items.
    for (size_t k = 0; k < ITEM_COUNT; ++k)
        if (!ReadItem(f, nf, k, out)) return false;
    return true;
}

}  // namespace

LineFault CheckRecordShape(char** f, size_t nf, size_t* column) {
    // SplitFields may report more fields than it stored pointers for, so the scan stops at the
    // last stored one. It starts at 1 because a line break in the name has its own fault, set by
    // ParseRecordFields.
    const size_t stored = nf < CATFILE_FIELDS ? nf : CATFILE_FIELDS;
    for (size_t c = 1; c < stored; ++c)
        if (std::strpbrk(f[c], "\r\n")) {
            *column = c;
            return LineFault::CellLineBreak;
        }
    // One empty field may follow the record's columns: a trailing separator.
    if (nf > CATFILE_FIELDS || (nf == CATFILE_FIELDS && !IsBlankLine(f[CATLINE_COLUMNS]))) {
        *column = CATLINE_COLUMNS;
        return LineFault::TooManyFields;
    }
    return LineFault::NoFault;
}

// Each tab is overwritten with a zero byte, so the fields point into `line` and last only as long
// as it does. "a", two tabs and "b" give three fields: "a", "" and "b"; an empty line gives one
// empty field. Past `max` the fields are still counted but not stored.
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

void AddNote(RecordLine* out, const LineNote& note) {
    if (out->note_count < LINE_NOTES_MAX) out->notes[out->note_count++] = note;
}

bool ParseRecordFields(char** f, size_t nf, Bounds bounds, RecordLine* out) {
    // Clears everything, including notes, line number and character, so whatever a caller wants to
    // keep in `out` has to be set after this call. It also starts `fault` at NoFault and
    // `note_count` at 0.
    std::memset(out, 0, sizeof *out);
    // Has to come first: the name, the parameters and the metal are read below straight from `f`.
    if (nf < FIELDS_USED) {
        out->fault = LineFault::TooFewFields;
        return false;
    }
    CableRecord& r = out->record;
    if (std::strpbrk(f[0], "\r\n")) {
        out->fault = LineFault::NameLineBreak;
        return false;
    }
    // Has to pass before ReadItems runs: afterwards `nf` is at most CATFILE_FIELDS, so an index
    // below `nf` has a stored pointer.
    out->fault = CheckRecordShape(f, nf, &out->column);
    if (out->fault != LineFault::NoFault) return false;
    // A copied length below the cell's own length means that the name did not fit. The line is
    // still taken, with a note.
    if (CopyText(r.name, NAME_SIZE, f[0]) < std::strlen(f[0])) AddNote(out, {NoteKind::NameCut, 0, 0, 0, {}});
    const bool console = bounds == Bounds::Console;
    // The first refused value ends the parsing, so a line reports one fault, and the record may
    // then be partly filled.
    for (const ParamSpec& p : PARAMS)
        if (!ReadParam(f, p, console ? p.cli_lo : p.lo, console ? p.cli_hi : p.hi, out)) return false;
    const int metal = MetalOf(f[COL_METAL]);
    if (metal < 0) {
        out->fault = LineFault::UnknownMetal;
        out->column = COL_METAL;
        return false;
    }
    out->metal_index = static_cast<uint8_t>(metal);
    // The table's own text is stored, so a metal given by index and the same one given by name
    // make equal records.
    CopyText(r.metal, METAL_SIZE, MetalTable[metal]);
    return ReadItems(f, nf, out);
}

bool ParseRecordLine(char* line, RecordLine* out) {
    char* f[CATFILE_FIELDS];
    size_t nf = SplitFields(line, f, CATFILE_FIELDS);
    return ParseRecordFields(f, nf, Bounds::Console, out);
}

LineFault ParseLoadLine(char* line, CableRecord* r) {
    RecordLine v;
    // Must be tested before the split, which puts a zero byte at the first tab; after it, a line
    // with an empty name would look blank.
    if (IsBlankLine(line)) return LineFault::Blank;
    char* f[CATFILE_FIELDS];
    size_t nf = SplitFields(line, f, CATFILE_FIELDS);
    // The parsing goes into a local record, so `r` keeps its old contents when the line is
    // refused.
    if (!ParseRecordFields(f, nf, Bounds::Window, &v)) return v.fault;
    *r = v.record;
    return LineFault::NoFault;
}

const char* ColumnLabel(size_t column, char* buf, size_t size) {
    // Columns count from 0 inside the program and from 1 in the words. A label and its value share
    // one item number: columns 10 and 11 both give 000 and are shown as 11 and 12.
    if (column < COL_FIRST_ITEM)
        std::snprintf(buf, size, "%s (столбец %zu)", CAT_COLUMNS[column].title, column + 1);
    else if (column < CATLINE_COLUMNS)   // under the header's "000".."099"
        std::snprintf(buf, size, "%s коэффициента %03zu (столбец %zu)",
                      IsItemLabelColumn(column) ? "метка" : "значение", (column - COL_FIRST_ITEM) / 2,
                      column + 1);
    else
        std::snprintf(buf, size, "столбец %zu", column + 1);
    return buf;
}

namespace {

// `cp1251` in UTF-8, for a report.
void ShownText(const char* cp1251, char* buf, size_t size) { Cp1251ToUtf8(cp1251, buf, size); }

// The character `code_point` in UTF-8.
void CharacterText(uint32_t code_point, char* buf) { buf[Utf8Encode(code_point, buf)] = 0; }

}  // namespace

const char* LineFaultText(LineFault fault, size_t column, uint32_t code_point, const char* cell, char* buf,
                          size_t size) {
    // CP1251 characters take up to three bytes in UTF-8, hence the factor 3. The label has its own
    // buffer because snprintf must not read from the buffer it writes to.
    char label[96], shown[3 * CELL_SHOWN], ch[8];
    switch (fault) {
    case LineFault::NotANumber:
        ShownText(cell ? cell : "", shown, sizeof shown);
        std::snprintf(buf, size, "%s: не число «%s»", ColumnLabel(column, label, sizeof label), shown);
        return buf;
    case LineFault::NameLineBreak:
        return "в названии перевод строки (ячейка из нескольких строк)";
    case LineFault::BadItemCount:
        ShownText(cell ? cell : "", shown, sizeof shown);
        std::snprintf(buf, size, "%s: «%s» - не число от 0 до 255", ColumnLabel(column, label, sizeof label), shown);
        return buf;
    case LineFault::UnknownLabel:
        ShownText(cell ? cell : "", shown, sizeof shown);
        std::snprintf(buf, size, "%s: «%s» - не метка коэффициента (Lm_S:, ..., Free:)",
                      ColumnLabel(column, label, sizeof label), shown);
        return buf;
    case LineFault::LacksCharacter:
        CharacterText(code_point, ch);
        std::snprintf(buf, size, "символ «%s» (U+%04X) не входит в кодировку Windows-1251", ch,
                      static_cast<unsigned>(code_point));
        return buf;
    // The two overloads hand faults to each other: this one words those that show a cell or a
    // character, the shorter one the rest. A fault passed on by both would recurse without end, so
    // a new one needs its words in exactly one of them.
    default:
        return LineFaultText(fault, column, buf, size);
    }
}

// `name` is used for NameCut alone; the other kinds carry their text in the note.
const char* LineNoteText(const LineNote& note, const char* name, char* buf, size_t size) {
    char label[96], shown[3 * NAME_SIZE], ch[8], with[3 * CELL_SHOWN];
    switch (note.kind) {
    case NoteKind::Forced:
        ShownText(note.text, shown, sizeof shown);
        // Seven significant digits suit a float: 0.1 prints as 0.1, without the digits that the
        // widening to double would show.
        std::snprintf(buf, size, "%s: %s вне диапазона - взято %.7g", ColumnLabel(note.column, label, sizeof label),
                      shown, static_cast<double>(note.bound));
        return buf;
    case NoteKind::NameCut:
        ShownText(name ? name : "", shown, sizeof shown);
        std::snprintf(buf, size, "название длиннее %zu символов - взяты первые %zu: «%s»", NAME_CHARS, NAME_CHARS,
                      shown);
        return buf;
    case NoteKind::LookAlike:
        CharacterText(note.code_point, ch);
        ShownText(note.text, with, sizeof with);
        std::snprintf(buf, size, "символ «%s» (U+%04X), которого нет в кодировке Windows-1251, заменен на «%s»", ch,
                      static_cast<unsigned>(note.code_point), with);
        return buf;
    }
    return "";
}

// Some faults return a fixed text and leave `buf` unwritten, so callers must use the returned
// pointer, not `buf`.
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
    case LineFault::NulByte:
        std::snprintf(buf, size, "в строке нулевой байт (столбец %zu)", column + 1);
        return buf;
    case LineFault::TooManyFields:
        std::snprintf(buf, size,
                      "в строке больше %zu столбцов одной записи (столбец %zu и дальше) - похоже, в ней "
                      "две записи; разделите их на две строки",
                      CATLINE_COLUMNS, column + 1);
        return buf;
    case LineFault::CellLineBreak:
        std::snprintf(buf, size,
                      "в столбце %zu возврат каретки или перевод строки - похоже, в строке две записи; "
                      "разделите их на две строки",
                      column + 1);
        return buf;
    case LineFault::AfterLoneCR:
        return "строка отделена от предыдущей одним CR (возврат каретки без перевода строки) - "
               "разделите строки заново";
    case LineFault::NotANumber:
    case LineFault::NameLineBreak:
    case LineFault::BadItemCount:
    case LineFault::UnknownLabel:
    case LineFault::LacksCharacter:
        // No cell or character is at hand in this overload, so the words come out with an empty
        // cell or code point 0.
        return LineFaultText(fault, column, 0, "", buf, size);
    case LineFault::NoFault:
        break;
    }
    return "";
}

