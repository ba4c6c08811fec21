// The toolkit's own texts in Russian.
#include "toolkit_texts.h"

#include <FL/Fl_File_Chooser.H>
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

}  // namespace

void UseRussianToolkitTexts() {
    fl_close = TOOLKIT_CLOSE;
    fl_ok = TOOLKIT_OK;
    fl_cancel = TOOLKIT_CANCEL;
    fl_yes = TOOLKIT_YES;
    fl_no = TOOLKIT_NO;
    FileChooserLabels();
}
