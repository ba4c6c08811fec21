// Numbers in the catalogue file.
#include "catnumber.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "record.h"

// Turns numbers into cell text and back, keeping the C locale's decimal point out of the result.
// Writing replaces whatever separator snprintf used; reading puts the locale's own into a bounded
// copy for strtod. ParseNumber and ParseInt take what the text starts with, while the two cell
// readers trim blanks and check the whole cell before converting.
size_t FormatNumber(char* buf, size_t size, double v, char separator) {
    int n = std::snprintf(buf, size, "%f", v);
    // snprintf returns the length it needed, without the terminator: "1.500000" has 8 characters
    // and needs a `size` of 9. A cut number is dropped, not returned.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size) buf[0] = 0;
        return 0;
    }
    for (char* p = buf; *p; ++p)
        if (*p == '.' || *p == ',') *p = separator;
    return static_cast<size_t>(n);
}

double ParseNumber(const char* text) {
    while (IsBlank(*text)) ++text;
    char copy[512];
    size_t n = CopyText(copy, sizeof copy, text);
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
    // Growth stops once `v` passes INT_MAX, so even a very long run of digits can't overflow the
    // long long.
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v <= INT_MAX) v = v * 10 + (*text - '0');
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(v);
}

namespace {

// Longest number cell taken, blanks around it not counted.
constexpr size_t NUMBER_CELL_MAX = 120;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCellBlank(char c) { return IsBlank(c) || c == '\xA0'; }
// Narrower than IsCellBlank: a tab or line break may surround a number but not group its digits.
bool IsGroupBlank(char c) { return c == ' ' || c == '\xA0'; }

// The cell without the blanks around it: [*begin, *end).
void Trim(const char* text, const char** begin, const char** end) {
    while (IsCellBlank(*text)) ++text;
    const char* e = text + std::strlen(text);
    while (e > text && IsCellBlank(e[-1])) --e;
    *begin = text;
    *end = e;
}

// True when [p, end) is `word` in any case.
bool IsWord(const char* p, const char* end, const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end - p) != n) return false;
    // Setting bit 0x20 lowers an ASCII capital, so `word` must be given in lower-case letters.
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i]) return false;
    return true;
}

// Copies the integer part at *p into `out` (at *len), groups joined.
// Returns the number of digits, or -1 when a group blank is misplaced.
int IntegerPart(const char** p, const char* end, char* out, size_t* len) {
    int digits = 0, group = 0;
    bool grouped = false;
    const char* q = *p;
    for (; q < end; ++q) {
        if (IsDigit(*q)) {
            out[(*len)++] = *q;
            ++digits;
            ++group;
        } else if (IsGroupBlank(*q) && q + 1 < end && IsDigit(q[1])) {
            // A group before a blank: 1-3 digits first, then exactly 3.
            if (group == 0 || group > 3 || (grouped && group != 3)) return -1;
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    // The loop checks a group only when a blank follows it, so the last one is checked here: "1
    // 23" fails with a group of 2.
    if (grouped && group != 3) return -1;
    *p = q;
    return digits;
}

}  // namespace

bool ReadNumberCell(const char* text, double* out) {
    const char *p, *end;
    Trim(text, &p, &end);
    if (p == end || static_cast<size_t>(end - p) > NUMBER_CELL_MAX) return false;
    // Each cell character adds at most one to the copy, so the length limit above leaves room for
    // the terminator.
    char copy[NUMBER_CELL_MAX + 8];
    size_t len = 0;
    if (*p == '+' || *p == '-') copy[len++] = *p++;
    if (IsWord(p, end, "nan") || IsWord(p, end, "inf") || IsWord(p, end, "infinity")) {
        std::memcpy(copy + len, p, static_cast<size_t>(end - p));
        copy[len + static_cast<size_t>(end - p)] = 0;
        *out = std::strtod(copy, nullptr);
        return true;
    }
    int digits = IntegerPart(&p, end, copy, &len);
    if (digits < 0) return false;
    if (p < end && (*p == '.' || *p == ',')) {
        copy[len++] = *std::localeconv()->decimal_point;
        for (++p; p < end && IsDigit(*p); ++p, ++digits) copy[len++] = *p;
    }
    // Counts digits on both sides of the separator: ".5" has one and passes, a lone "," has none.
    if (digits == 0) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        copy[len++] = 'e';
        ++p;
        if (p < end && (*p == '+' || *p == '-')) copy[len++] = *p++;
        if (p == end || !IsDigit(*p)) return false;
        for (; p < end && IsDigit(*p); ++p) copy[len++] = *p;
    }
    // "1,234.5" ends here: the comma was taken as the decimal separator, and the point is left
    // over.
    if (p != end) return false;
    copy[len] = 0;
    *out = std::strtod(copy, nullptr);
    return true;
}

bool ReadIntegerCell(const char* text, int32_t* out) {
    const char *p, *end;
    Trim(text, &p, &end);
    const char* digits = p;
    if (digits < end && (*digits == '+' || *digits == '-')) ++digits;
    if (digits == end) return false;
    // ParseInt would silently stop at a non-digit, so each character is checked first; it then
    // ends by itself at the blank or terminator after the cell.
    for (const char* q = digits; q < end; ++q)
        if (!IsDigit(*q)) return false;
    *out = ParseInt(p);
    return true;
}
