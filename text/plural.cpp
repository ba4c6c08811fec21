// Counts in words that agree with the number.
#include "plural.h"

const CountForms RECORDS = {"запись", "записи", "записей"};
const CountForms LINES = {"строка", "строки", "строк"};

std::string Counted(unsigned long n, const CountForms& forms) {
    const unsigned long tens = n % 100, last = n % 10;
    const char* form = forms.many;
    // With n = 111 tens is 11, so "many" stays although last is 1; with n = 121 tens is 21 and
    // "one" is taken.
    if (tens < 11 || tens > 14) {
        if (last == 1) form = forms.one;
        else if (last >= 2 && last <= 4) form = forms.few;
    }
    return std::to_string(n) + " " + form;
}
