// Counts in words that agree with the number: "1 запись", "2 записи",
// "5 записей", "11 записей", "21 запись".
//
// How this works: Russian takes one of three forms after a number, chosen
// by its last two digits (11-14 take the "many" form) and then by its last
// digit: 1 the "one" form, 2-4 the "few" form, anything else the "many"
// form.  The programs' own texts that give a count with its noun use
// Counted; the design's fixed texts ("Прочитано из прибора 5 записей") keep
// their one form, whatever the count.
#pragma once

#include <string>

// The three forms of a noun after a number.
struct CountForms {
    const char* one;    // 1, 21, 101 …
    const char* few;    // 2-4, 22-24 …
    const char* many;   // 0, 5-20, 25-30 …
};

extern const CountForms RECORDS;   // запись, записи, записей
extern const CountForms LINES;     // строка, строки, строк

// "<n> <form of n>", UTF-8.
std::string Counted(unsigned long n, const CountForms& forms);
