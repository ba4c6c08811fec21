// The catalogue file's encodings: UTF-8 told with or without its mark,
// UTF-16 LE, characters CP1251 lacks, NUL bytes.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "catalogue/catline.h"
#include "catalogue/catload.h"
#include "catalogue/catread.h"
#include "catfile_fixture.h"

namespace {

// The longest line holds CATLINE_MAX-1 characters in the Unicode files
// too, however many bytes they take: it is read whole, and one character
// more is refused as too long, never cut (the twist would lose its last
// digit), by the console's write and by the window's loader alike.
TEST(Reader, LongestUnicodeLineIsReadWholeAndOneMoreIsRefused) {
    for (bool utf16 : {false, true}) {
        for (size_t chars : {CATLINE_MAX - 1, CATLINE_MAX}) {
            const bool whole = chars < CATLINE_MAX;
            const std::string bytes = UnicodeFileOf(CyrillicLineOf(chars), utf16);
            SCOPED_TRACE((utf16 ? "UTF-16 LE, " : "UTF-8, ") + std::to_string(chars) + " characters");
            ReadBack r = ReadFile(bytes);
            ASSERT_EQ(r.fault, FileFault::NoFault);
            ASSERT_EQ(r.lines.size(), 1u);
            EXPECT_EQ(r.lines[0].line_no, 2u);
            EXPECT_EQ(r.lines[0].fault, whole ? LineFault::NoFault : LineFault::TooLong);
            if (whole) {
                EXPECT_EQ(r.lines[0].record.twist, 1.25f);
                EXPECT_EQ(Utf(r.lines[0].record.name).substr(0, 4), "ЖЖ");
            }
            TempFile t(bytes);
            auto cat = NewCatalogue();
            uint8_t filled[CATALOGUE_SLOTS] = {};
            LoadResult l = LoadCatalogueFile(t.path.c_str(), cat.get(), &filled);
            EXPECT_EQ(l.fault, FileFault::NoFault);
            EXPECT_EQ(l.loaded, 1u);   // the line keeps its slot, refused or not
            EXPECT_EQ(filled[0], whole ? 1 : 0);
            if (whole) {
                EXPECT_EQ(cat->records[0].twist, 1.25f);
                EXPECT_EQ(l.refused, 0u);
            } else {
                ASSERT_EQ(l.refused, 1u);
                EXPECT_EQ(l.refusals[0].line_no, 2u);
                EXPECT_EQ(l.refusals[0].fault, LineFault::TooLong);
            }
        }
    }
}

// UTF-8 without a byte-order mark (a spreadsheet's default for CSV in
// UTF-8) is told from the whole file, not from its header.
TEST(Reader, Utf8WithoutAMarkIsToldFromTheWholeFile) {
    const std::string ascii_header = "Cable name\tDiameter\tSection\tKU\tR\tRcu\tRal\tMetal\tTwist\t#\r\n";
    const std::string utf8_line = "ВВГ 1x1.5\t1.5\t1\t1\t1\t0\t0\tмедь A\t1\r\n";
    std::string far = ascii_header;
    for (int i = 0; i < 4000; ++i) far += "n" + std::to_string(i) + "\t1\t1\t1\t1\t0\t0\t0\t1\r\n";   // > 64 KiB
    ASSERT_GT(far.size(), 70000u);
    struct Case {
        const char* what;
        std::string bytes;
        size_t line;   // the Cyrillic record's index
        std::string name, metal;
    } cases[] = {
        {"a translated ASCII header, UTF-8 names", ascii_header + utf8_line, 0, "ВВГ 1x1.5", "медь A"},
        {"the first letter far down", far + utf8_line, 4000, "ВВГ 1x1.5", "медь A"},
        {"CP1251 far down stays CP1251", far + Cp(utf8_line), 4000, "ВВГ 1x1.5", "медь A"},
        {"our own header and UTF-8", Utf(Header()) + "\r\n" + utf8_line, 0, "ВВГ 1x1.5", "медь A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadBack r = ReadFile(c.bytes);
        ASSERT_EQ(r.fault, FileFault::NoFault);
        ASSERT_GT(r.lines.size(), c.line);
        EXPECT_EQ(r.lines[c.line].fault, LineFault::NoFault);
        EXPECT_EQ(Utf(r.lines[c.line].record.name), c.name);
        EXPECT_EQ(Utf(r.lines[c.line].record.metal), c.metal);
    }
}

// A character CP1251 lacks takes its documented look-alike, said, or its
// line is refused naming it; never a silent "?".
TEST(Reader, CharactersCp1251LacksAreNeverASilentQuestionMark) {
    const std::string tail = "\t1\t1\t1\t1\t0\t0\t0\t1\r\n";
    struct Case {
        std::string name;   // UTF-8
        LineFault fault;
        std::string stored;
        std::vector<uint32_t> looks;   // the look-alikes said
        uint32_t lacking;
    } cases[] = {
        {"ВВГ 3×1,5 мм²", LineFault::NoFault, "ВВГ 3x1,5 мм2", {0xD7, 0xB2}, 0},
        {"t ≥ 70°C, −5", LineFault::NoFault, "t >= 70°C, -5", {0x2265, 0x2212}, 0},
        {"Ø 5 мм", LineFault::LacksCharacter, "", {}, 0xD8},
        {"кабель 漢", LineFault::LacksCharacter, "", {}, 0x6F22},
        {"a?b", LineFault::NoFault, "a?b", {}, 0},   // a question mark typed is a question mark
    };
    for (const char* mark : {"\xEF\xBB\xBF", ""}) {
        std::string file = std::string(mark) + "Название кабеля\t#\r\n";
        for (const Case& c : cases) file += c.name + tail;
        ReadBack r = ReadFile(file);
        ASSERT_EQ(r.fault, FileFault::NoFault);
        ASSERT_EQ(r.lines.size(), sizeof cases / sizeof cases[0]);
        for (size_t i = 0; i < r.lines.size(); ++i) {
            const Case& c = cases[i];
            const RecordLine& s = r.lines[i];
            SCOPED_TRACE(c.name);
            EXPECT_EQ(s.fault, c.fault);
            if (c.fault != LineFault::NoFault) {
                EXPECT_EQ(s.code_point, c.lacking);
                continue;
            }
            EXPECT_EQ(Utf(s.record.name), c.stored);
            ASSERT_EQ(s.note_count, c.looks.size());
            for (size_t k = 0; k < c.looks.size(); ++k) {
                EXPECT_EQ(s.notes[k].kind, NoteKind::LookAlike);
                EXPECT_EQ(s.notes[k].code_point, c.looks[k]);
            }
        }
        char text[512];
        EXPECT_STREQ(LineFaultText(LineFault::LacksCharacter, 0, 0xD8, "", text, sizeof text),
                     "символ «Ø» (U+00D8) не входит в кодировку Windows-1251");
        EXPECT_STREQ(LineNoteText(r.lines[0].notes[0], r.lines[0].record.name, text, sizeof text),
                     "символ «×» (U+00D7), которого нет в кодировке Windows-1251, заменен на «x»");
    }
}

// A NUL byte refuses its line naming the column that holds it, whatever
// the file's encoding; a CP1251 header with one is a shape no rule reads.
TEST(Reader, ANulByteIsNamedAsWhatItIs) {
    const std::string nul(1, '\0');
    auto cp = [](const std::string& utf8) {   // Cp() stops at a NUL
        std::string out;
        size_t from = 0;
        for (size_t at; (at = utf8.find('\0', from)) != std::string::npos; from = at + 1)
            out += Cp(utf8.substr(from, at - from)) + '\0';
        return out + Cp(utf8.substr(from));
    };
    struct Case {
        std::string line;   // UTF-8
        size_t column;      // counted from 0
    } cases[] = {
        {"ка" + nul + "бель\t1\t1\t1\t1\t0\t0\t0\t1", 0},
        {nul + "\t1\t1\t1\t1\t0\t0\t0\t1", 0},
        {"кабель\t1\t1\t1\t1\t0" + nul + "\t0\t0\t1", 5},
        {"кабель\t1\t1\t1\t1\t0\t0\t0\t1" + nul, 8},
        {"кабель\t1\t1" + nul + nul + "\t1\t1\t0\t0", 2},   // and short of fields
        {"ка×бель\t1\t1\t1\t1\t0\t0" + nul + "\t0\t1", 6},   // after a look-alike
        // The first byte of a cell other than the first: that cell's column.
        {"кабель\t1\t" + nul + "1\t1\t1\t0\t0\t0\t1", 2},
        {"кабель\t1\t1\t1\t" + nul + "\t0\t0\t0\t1", 4},
        {"ка×бель\t1\t1\t1\t1\t0\t0\t0\t" + nul + "1", 8},
    };
    std::string body = "Название кабеля\t#\r\n";
    for (const Case& c : cases) body += c.line + "\r\n";
    body += "кабель\t1\t1\t1\t1\t0\t0\t0\t1\r\n";
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"CP1251", cp(body)},
        {"UTF-8", "\xEF\xBB\xBF" + body},
        {"UTF-16 LE", "\xFF\xFE" + Utf16le(body)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        ReadBack r = ReadFile(f.bytes);
        ASSERT_EQ(r.fault, FileFault::NoFault);
        ASSERT_EQ(r.lines.size(), std::size(cases) + 1);
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(r.lines[i].fault, LineFault::NulByte) << i;
            EXPECT_EQ(r.lines[i].column, cases[i].column) << i;
            EXPECT_EQ(r.lines[i].line_no, i + 2);
        }
        EXPECT_EQ(r.lines.back().fault, LineFault::NoFault);
    }
    char text[128];
    EXPECT_STREQ(LineFaultText(LineFault::NulByte, 5, text, sizeof text), "в строке нулевой байт (столбец 6)");
    EXPECT_EQ(ReadFile(cp("Назв" + nul + "ание\t#\r\n" + cases[2].line)).fault, FileFault::UnknownShape);
}

// Whether a file without a mark is UTF-8 is told by the one UTF-8 rule: a
// character split between two of the pieces the file is read in is still
// one character, while an overlong form or a surrogate half makes the
// file CP1251.  With the mark such bytes are no character and refuse
// their line, never a silent letter.
TEST(Reader, Utf8IsToldByTheOneCharacterRule) {
    const std::string header = "h\t#\r\n", filler = "n\t1\t1\t1\t1\t0\t0\t0\t1\r\n",
                      tail = "\t1\t1\t1\t1\t0\t0\t0\t1\r\n";
    const size_t piece = 1 << 16;   // what the reader reads at a time
    const size_t lines = (piece - header.size() - 40) / filler.size();
    std::string before = header;
    for (size_t i = 0; i < lines; ++i) before += filler;
    for (const std::string letter : {"Ж", "€"}) {
        for (size_t in_first = 1; in_first < letter.size(); ++in_first) {
            SCOPED_TRACE(letter + " with " + std::to_string(in_first) + " byte(s) in the first piece");
            const std::string name = std::string(piece - in_first - before.size(), 'a') + letter;
            ReadBack r = ReadFile(before + name + tail);
            ASSERT_EQ(r.fault, FileFault::NoFault);
            ASSERT_EQ(r.lines.size(), lines + 1);
            EXPECT_EQ(r.lines.back().fault, LineFault::NoFault);
            EXPECT_EQ(Utf(r.lines.back().record.name), name);
        }
    }
    for (const char* broken : {"\xC1\x81", "\xE0\x80\xB1", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(broken)));
        const std::string name = "Ж" + std::string(broken);
        ReadBack plain = ReadFile(header + name + tail);
        ASSERT_EQ(plain.fault, FileFault::NoFault);
        ASSERT_EQ(plain.lines.size(), 1u);
        EXPECT_EQ(plain.lines[0].fault, LineFault::NoFault);
        EXPECT_EQ(std::string(plain.lines[0].record.name), name);   // CP1251: each byte a letter
        ReadBack marked = ReadFile("\xEF\xBB\xBF" + header + name + tail);
        ASSERT_EQ(marked.fault, FileFault::NoFault);
        ASSERT_EQ(marked.lines.size(), 1u);
        EXPECT_EQ(marked.lines[0].fault, LineFault::LacksCharacter);
        EXPECT_EQ(marked.lines[0].code_point, 0xFFFDu);
    }
}

}  // namespace
