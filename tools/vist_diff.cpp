// vist_diff: compares two catalogue files record by record and prints each
// difference as a line "record<TAB>column title<TAB>value in A<TAB>value in B".
//
// How this works: the comparison is DiffCatalogueFiles (catalogue/catdiff.h);
// this program only prints its result through the console tool's console,
// so its texts reach the user the way Vist_COM's do: CP1251 on Windows and
// in a non-UTF-8 locale, UTF-8 on a UTF-8 terminal.  Catalogue texts (names,
// titles, metals) are CP1251 in the files and are turned into UTF-8 first.
// Exit status: 0 the files hold the same records, 1 they differ, 2 a file is
// unusable or the arguments are wrong.
#include <cstdio>
#include <string>

#include "catalogue/catdiff.h"
#include "catalogue/catread.h"
#include "text/codepage.h"
#include "text/files.h"
#include "cli/console.h"

namespace {

constexpr int EXIT_UNUSABLE = static_cast<int>(CatDiffStatus::Unusable);

// The title printed for a file column: the header's title, and for an
// item the header's item number with "метка" or "значение".
std::string Title(int column) {
    if (column < static_cast<int>(COL_FIRST_ITEM)) return Cp1251ToUtf8(CatColumnTitle(column));
    int label_column = column - (column - static_cast<int>(COL_FIRST_ITEM)) % 2;
    return Cp1251ToUtf8(CatColumnTitle(label_column)) +
           (column == label_column ? " метка" : " значение");
}

const char NO_RECORD[] = "(нет записи)";

void PrintEntry(const CatDiffEntry& e) {
    std::string a = e.only_in_b ? NO_RECORD : Cp1251ToUtf8(e.a);
    std::string b = e.only_in_a ? NO_RECORD : Cp1251ToUtf8(e.b);
    ConsolePrintf("%u\t%s\t%s\t%s\n", e.record, Title(e.column).c_str(), a.c_str(), b.c_str());
}

void ReportUnusable(const CatDiffResult& r, const char* path) {
    char text[1600];
    switch (r.problem) {
    case CatFileProblem::CannotOpen:
        std::snprintf(text, sizeof text, "Файл %.1000s не открывается\n", path);
        break;
    case CatFileProblem::ReadError:
        std::snprintf(text, sizeof text, "Файл %.1000s не читается\n", path);
        break;
    case CatFileProblem::NoHeader:
        std::snprintf(text, sizeof text, "В файле %.1000s нет строки заголовка\n", path);
        break;
    case CatFileProblem::UnknownShape:
        std::snprintf(text, sizeof text,
                      "В файле %.1000s столбцы не разделены табуляцией или точкой с запятой: %s\n", path,
                      SAVE_AS_TAB_TEXT);
        break;
    case CatFileProblem::LineTooLong:
        std::snprintf(text, sizeof text, "Строка %u файла %.1000s слишком длинная\n",
                      r.problem_line, path);
        break;
    case CatFileProblem::NotOneRecord:
        std::snprintf(text, sizeof text, "Строка %u файла %.1000s не одна запись: %.300s\n", r.problem_line, path,
                      r.problem_text.c_str());
        break;
    case CatFileProblem::NoProblem:
        text[0] = 0;
        break;
    }
    ConsoleError(text);
}

}  // namespace

// VIST_RUSSIAN_LOCALE (0 or 1) is set by the build.
int main(int argc, char** argv) {
    argv = Utf8Arguments(argc, argv);
    const ConsoleLocale locale = VIST_RUSSIAN_LOCALE ? ConsoleLocale::Russian : ConsoleLocale::Default;
    ConsoleSetup(locale);
    if (argc != 3) {
        ConsoleError("Использование: vist_diff ФАЙЛ_A ФАЙЛ_B\n"
                     "Сравнивает два файла каталога кабелей по записям.\n"
                     "Код завершения: 0 - совпадают, 1 - различаются, 2 - файл непригоден\n");
        return EXIT_UNUSABLE;
    }
    CatDiffResult r = DiffCatalogueFiles(argv[1], argv[2], DecimalSeparatorOf(locale));
    if (r.status == CatDiffStatus::Unusable) {
        ReportUnusable(r, argv[1 + r.bad_file]);
        return EXIT_UNUSABLE;
    }
    if (r.status == CatDiffStatus::Same) {
        ConsolePrintf("Файлы совпадают, записей: %u\n", r.records_a);
    } else {
        ConsolePrintf("Запись\tСтолбец\t%s\t%s\n", argv[1], argv[2]);
        for (const CatDiffEntry& e : r.entries) PrintEntry(e);
        ConsolePrintf("Различий: %u, записей: %u и %u\n", static_cast<unsigned>(r.entries.size()), r.records_a,
                      r.records_b);
    }
    return static_cast<int>(r.status);
}
