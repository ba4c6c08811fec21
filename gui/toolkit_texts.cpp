// The toolkit's own texts in Russian.
#include "toolkit_texts.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>

namespace {

void FileChooserLabels() {
    Fl_File_Chooser::add_favorites_label = "Добавить в избранное";
    Fl_File_Chooser::all_files_label = "Все файлы (*)";
    Fl_File_Chooser::custom_filter_label = "Свой фильтр";
    Fl_File_Chooser::existing_file_label = "Выберите существующий файл";
    Fl_File_Chooser::favorites_label = "Избранное";
    Fl_File_Chooser::filename_label = "Имя файла:";
    Fl_File_Chooser::filesystems_label = "Диски и папки";
    Fl_File_Chooser::manage_favorites_label = "Изменить избранное";
    Fl_File_Chooser::new_directory_label = "Имя новой папки:";
    Fl_File_Chooser::new_directory_tooltip = "Создать папку";
    Fl_File_Chooser::preview_label = "Просмотр";
    Fl_File_Chooser::save_label = "Сохранить";
    Fl_File_Chooser::show_label = "Показать:";
    Fl_File_Chooser::hidden_label = "Скрытые файлы";
    Fl_Native_File_Chooser::file_exists_message = "Файл уже есть. Заменить его?";
}

// Room between a label and the window's edge, and between the label and
// its field.
constexpr int LABEL_GAP = 6;

// The chooser's "Показать:" choice in `g` or a group within it.
Fl_Choice* ShowChoice(Fl_Group* g) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        Fl_Choice* c = dynamic_cast<Fl_Choice*>(w);
        // Compares addresses, not text: a choice matches only while its label is the very pointer
        // held in show_label, so reassigning that while a chooser exists would hide it from this
        // search.
        if (c && c->label() == Fl_File_Chooser::show_label) return c;
        if (Fl_Group* inner = w->as_group())
            if (Fl_Choice* found = ShowChoice(inner)) return found;
    }
    return nullptr;
}

void FitSoon(void*) {
    // Tries again every 0.05 s until a chooser is found, then lets the timer lapse.
    if (!GiveChooserLabelsRoom()) Fl::repeat_timeout(0.05, FitSoon);
}

}  // namespace

void UseRussianToolkitTexts() {
    fl_close = TOOLKIT_CLOSE;
    fl_ok = TOOLKIT_OK;
    fl_cancel = TOOLKIT_CANCEL;
    fl_yes = TOOLKIT_YES;
    fl_no = TOOLKIT_NO;
    FileChooserLabels();
}

// Returns true once a chooser is found, even if its label already had room; false tells FitSoon to
// keep trying.
bool GiveChooserLabelsRoom() {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        Fl_Choice* c = ShowChoice(w);
        if (!c) continue;
        // fl_width measures in the current font, so the label's own must be set first.
        fl_font(c->labelfont(), c->labelsize());
        const int label = static_cast<int>(fl_width(c->label()));
        Fl_Group* row = c->parent();
        const int left = row->x() + label + LABEL_GAP;
        // Moves only the left edge: with the row at 10 and a label 70 wide, left is 86, and a
        // choice spanning 60 to 260 becomes 174 wide, still ending at 260.
        if (c->x() < left) {
            const int right = c->x() + c->w();
            c->resize(left, c->y(), right - left, c->h());
            // Makes the group take the new position as its layout base; otherwise the next resize
            // would work from the old one.
            row->init_sizes();
            w->redraw();
        }
        return true;
    }
    return false;
}

// The zero delay leaves the first try to the event loop, so this can be called before the chooser
// opens.
void FitChooserLabelsWhileOpen() { Fl::add_timeout(0.0, FitSoon); }

void StopFittingChooserLabels() { Fl::remove_timeout(FitSoon); }
