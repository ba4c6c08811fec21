// What a send will change in the instrument, shown before anything is
// written.
#include "preview.h"

// Before the toolkit's drawing header, whose X11 headers define None.
#include "catalogue/catdiff.h"
#include "catalogue/record_frame.h"
#include "text/plural.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <vector>

#include "catalogue_state.h"
#include "field_text.h"
#include "keyboard.h"
#include "widgets.h"
#include "worklog.h"

namespace {

// Changes and RecordLines both take the metal through this one byte, so the test for a change and
// the lines shown describe the same written record.
uint8_t MetalByte(const CableRecord& r) { return static_cast<uint8_t>(MetalIndexPrefix(r.metal)); }

// Whether writing `r` over `held` changes what the instrument holds, by the
// rules of the catalogue comparison.
bool Changes(const CableRecord& r, const CableRecord& held) {
    // The record number passed is 0 because only the emptiness of the list is used.
    std::vector<CatDiffEntry> diffs;
    DiffWrittenFields(0, held, AsWritten(r, MetalByte(r)), &diffs);
    return !diffs.empty();
}

// Trailing blanks are dropped after the conversion, so a padded and an unpadded name look alike; a
// name of blanks only comes out empty and is shown as ''.
std::string ShownName(const char* cp1251) {
    std::string name = ToUTF8(cp1251);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The lines for one changed record: its number and names, then each field
// that changes.
std::vector<std::string> RecordLines(uint32_t slot, const CableRecord& r, const CableRecord& held) {
    std::vector<CatDiffEntry> diffs;
    const CableRecord written = AsWritten(r, MetalByte(r));
    DiffWrittenFields(slot + 1, held, written, &diffs);
    std::vector<std::string> lines;
    lines.push_back(Format("Запись %u: '%s' -> '%s'", slot + 1, ShownName(held.name).c_str(),
                           ShownName(written.name).c_str()));
    for (const CatDiffEntry& d : diffs) {
        // The heading line already gives both names, so a record whose name alone changes yields
        // just that one line.
        if (d.column == COL_NAME) continue;
        lines.push_back("    " + ToUTF8(CatColumnTitle(d.column).c_str()) + ": " + ToUTF8(d.a.c_str()) + " -> " +
                        ToUTF8(d.b.c_str()));
    }
    return lines;
}

// Escapes the toolkit's symbol sign in a label.
std::string LabelText(const std::string& text) {
    // The toolkit draws "@@" in a label as a single '@', so "a@b" has to become "a@@b".
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '@') out += '@';
    }
    return out;
}

// Carries the answer from the button and window callbacks to ShowPreviewBox, which reads it once
// the box is hidden.
bool PreviewAnswer = false;
// Only whether `yes` is null matters; the pointer is never followed. Hiding the enclosing window
// is what ends the wait loop in ShowPreviewBox.
void Answer(Fl_Widget* w, void* yes) {
    PreviewAnswer = yes != nullptr;
    w->window() ? w->window()->hide() : w->hide();
}
// This is the callback of the window itself, so `w` is the box and is hidden directly.
void Cancelled(Fl_Widget* w, void*) {
    PreviewAnswer = false;
    w->hide();
}

const int BOX_MARGIN = 10;
const int BUTTON_W = 100, BUTTON_H = 25;

}  // namespace

// Both tables are indexed by slot, so `held` must reach every slot marked below `span`. Marks
// already in `same` are left standing. With span 3, `write` 1,1,0 and slot 0 equal on both sides,
// `write` becomes 0,1,0, same[0] is set, `*unchanged` is 1 and the result is 1.
uint32_t KeepChanges(const CableRecord* table, SlotMarks& write, uint32_t span, const CableRecord* held,
                     SlotMarks& same, uint32_t* unchanged) {
    uint32_t kept = 0;
    *unchanged = 0;
    for (uint32_t i = 0; i < span && i < CATALOGUE_SLOTS; ++i) {
        if (!write[i]) continue;
        if (!Changes(table[i], held[i])) {
            write[i] = 0;
            same[i] = 1;
            ++*unchanged;
        } else {
            ++kept;
        }
    }
    return kept;
}

std::string ChangesText(const CableRecord* table, const SlotMarks& write, uint32_t span, const CableRecord* held,
                        uint32_t stays, uint32_t lines, const PreviewWords& words) {
    // Counts every marked slot, listed or not, so the heading gives the full number even when the
    // list is cut short.
    const uint32_t changed = CountMarked(write, span);
    std::string text = words.head + Format("%s изменит записи в приборе: %u\n", words.what.c_str(), changed);
    uint32_t shown = 0, used = 0;
    for (uint32_t i = 0; i < span && i < CATALOGUE_SLOTS; ++i) {
        if (!write[i]) continue;
        const std::vector<std::string> record = RecordLines(i, table[i], held[i]);
        // A record is listed whole or not at all, and the first that does not fit ends the list.
        // With a limit of 18 and 16 lines used, a record of 3 lines stops it, even if a later one
        // would fit.
        if (lines && used + record.size() > lines) break;
        for (const std::string& l : record) text += l + "\n";
        used += static_cast<uint32_t>(record.size());
        ++shown;
    }
    if (shown < changed) text += Format("… и еще %u\n", changed - shown);
    text += "Останутся как есть: " + Counted(stays, RECORDS) + "\n";
    return text + words.foot;
}

bool ConfirmChanges(const CableRecord* table, const SlotMarks& write, uint32_t span, const CableRecord* held,
                    uint32_t stays, const PreviewWords& words) {
    const std::string box = ChangesText(table, write, span, held, stays, PREVIEW_LINES_IN_BOX, words);
    const bool yes = ShowPreviewBox(box.c_str(), words.yes.c_str());
    // The text is built a second time with limit 0, so the log holds the records the box had to
    // leave out.
    const std::string all = ChangesText(table, write, span, held, stays, 0, words);
    LogEntry("ВОПРОС", all + Format("Ответ: %s\n", yes ? words.yes.c_str() : "Отмена"));
    return yes;
}

void ReportNoChanges(uint32_t unchanged, const std::string& what) {
    Report("ИНФОРМАЦИЯ",
           Format("Прибор уже хранит %s (%u)\nНичего не записано\n", what.c_str(), unchanged),
           Format("Прибор уже хранит %s (%u). Ничего не записано\n", what.c_str(), unchanged));
}

bool ShowPreviewBox(const char* text, const char* yes_label) {
    if (QuestionHook) return QuestionHook("ВОПРОС", text);
    const int w = MainWindow->w() - 2 * BOX_MARGIN;
    // Wrapping comes before the doubling of '@', so the added signs do not count towards a line's
    // width.
    const std::string shown = LabelText(WrapToWidth(text, w - 2 * BOX_MARGIN));
    // fl_measure works with the current font, so this must match the label's font and size or the
    // height would be wrong.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    // A starting width of 0 turns off wrapping in fl_measure: only the line breaks already in the
    // text count.
    int tw = 0, th = 0;
    fl_measure(shown.c_str(), tw, th, 0);
    // Three margins: above the text, between text and buttons, and below the buttons. A text 200
    // high gives 255, with the buttons at 220.
    const int h = th + 3 * BOX_MARGIN + BUTTON_H;
    FocusWindow box(w, h, "ВОПРОС");
    // The toolkit keeps only the pointer to the label, so `shown` must live as long as the box.
    Fl_Box message(BOX_MARGIN, BOX_MARGIN, w - 2 * BOX_MARGIN, th, shown.c_str());
    message.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    message.labelsize(FL_NORMAL_SIZE);
    // "Отмена" first: the focus starts on it, and Tab goes on to the other.
    Fl_Return_Button cancel(w - BOX_MARGIN - BUTTON_W, h - BOX_MARGIN - BUTTON_H, BUTTON_W, BUTTON_H, "Отмена");
    KeyButton send(w - 2 * (BOX_MARGIN + BUTTON_W), h - BOX_MARGIN - BUTTON_H, BUTTON_W, BUTTON_H, yes_label);
    cancel.callback(Answer, nullptr);
    // The button's own address serves merely as a non-null value, which Answer reads as yes.
    send.callback(Answer, &send);
    box.callback(Cancelled);   // Escape and the window's close button
    box.end();
    box.set_modal();
    if (MainWindow->shown())
        box.position(MainWindow->x() + (MainWindow->w() - w) / 2, MainWindow->y() + (MainWindow->h() - h) / 2);
    // Clears the answer of an earlier box before this one can be closed.
    PreviewAnswer = false;
    box.show();
    cancel.take_focus();
    while (box.shown()) Fl::wait();
    return PreviewAnswer;
}
