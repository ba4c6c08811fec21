// The main window: every widget of the program, built once at start.
//
// How this works: BuildMainWindow creates the widgets top-down in one fixed
// order; each group (window, tabs, tab page, frame, plain group) collects
// the widgets made after it until its end().  Every widget gets its looks,
// initial content and callback right after it is made.  The handles of
// the widgets other files use are filled in (widgets.h, and the log's in
// worklog.h; defined in widgets.cpp and worklog.cpp); frames, pages
// and the rest stay local to the builders.  Geometry is in window pixels
// and is kept as laid out even where a widget reaches past its
// group (the ranges frame runs below the window, the name field crosses
// into the parameter side).  The two text displays draw every byte with
// the one style of StyleTable: black Courier 10 on white.
#include "window.h"

#include <FL/Enumerations.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <string>

#include "callbacks.h"
#include "catalogue/catnumber.h"
#include "catalogue/record.h"
#include "catalogue_state.h"
#include "field_text.h"
#include "guide.h"
#include "keyboard.h"
#include "send_options.h"
#include "session.h"
#include "settings.h"
#include "settings_store.h"
#include "toolkit_texts.h"
#include "transfer_view.h"
#include "undo.h"
#include "widgets.h"
#include "worklog.h"

namespace {

const char WINDOW_TITLE[] = "Vistemar <-> ПК (версия 2.0 от 9.11.2026)";

// "Выбор кабеля" over the list, 65 blanks, "Параметры кабеля" over the
// parameters.
const char CABLE_FRAME_LABEL[] =
    "Выбор кабеля"
    "                                                                 "
    "Параметры кабеля";

const Fl_Color DARK = FL_DARK3;   // colour 39 of the colour map
const Fl_Fontsize LABEL_SIZE = 14;
const Fl_Align TOP_LEFT = FL_ALIGN_TOP | FL_ALIGN_LEFT;
const Fl_Fontsize CAPTION_SIZE = 11;

// One style for every byte of a display: black Courier 10, no background.
Fl_Text_Display::Style_Table_Entry StyleTable[1] = {};

// At most 60 characters a line and few enough lines that the text fits
// the display without scrolling (a line break at the end would add an
// empty line to the display).
const char HELP_TEXT[] =
    "ПОДКЛЮЧЕНИЕ\n"
    "1. Соедините прибор с ПК кабелем и включите прибор.\n"
    "2. На вкладке \"Настройки\" выберите, как искать порт:\n"
    "   АВТО - программа сама перебирает COM-порты ПК;\n"
    "   РУЧН - введите номер COM-порта (1-256).\n"
    "3. Нажмите \"Поиск...\" (F2): порт, заводской номер и\n"
    "   версия прибора появятся вверху. \"Конец связи\" - выход.\n"
    "\n"
    "ПРИЁМ И СОХРАНЕНИЕ\n"
    "4. Задайте в настройках количество скачиваемых записей\n"
    "   и нажмите \"Принять данные\" (F3, \"Прибор -------> ПК\");\n"
    "   записи сохранятся и в файл From_Vistemar_N_....txt.\n"
    "5. Выделите строки списка (Ctrl, Shift - несколько строк)\n"
    "   и нажмите \"Сохранить в файл\" (F4).\n"
    "\n"
    "ПРАВКА\n"
    "6. Щёлкните кабель в списке - справа появятся его\n"
    "   параметры. Значение принимается при уходе из поля и\n"
    "   приводится к допустимому диапазону (\"Настройки\").\n"
    "   Имя правьте над списком и нажмите \"Изменить имя кабеля\".\n"
    "\n"
    "ЗАГРУЗКА И ПЕРЕДАЧА\n"
    "7. На странице \"ПК -------> Прибор\": \"Выбрать файл\" (F5),\n"
    "   проверьте список, \"Передать данные\" (F6). Окно покажет\n"
    "   изменения; \"Вернуть как было\" (F7) - отмена передачи.\n"
    "Tab - поля и кнопки, Ctrl+Tab - вкладки, Esc - выход.\n"
    "F1 - руководство с картинками (откроется в браузере).";

void FillStyleTable() {
    StyleTable[0].color = FL_BLACK;
    StyleTable[0].font = FL_COURIER;
    StyleTable[0].size = 10;
    StyleTable[0].attr = 0;
}

// Tab pages and frames share the dark grey.
void Darken(Fl_Widget* w) {
    w->color(DARK);
    w->selection_color(DARK);
}

Fl_Group* TabPage(const char* label) {
    Fl_Group* g = new Fl_Group(4, 32, 452, 485, label);
    Darken(g);
    g->labelfont(FL_HELVETICA_BOLD);
    return g;
}

Fl_Group* Frame(int x, int y, int w, int h, const char* label) {
    Fl_Group* g = new Fl_Group(x, y, w, h, label);
    g->box(FL_UP_FRAME);
    return g;
}

Fl_Group* DarkFrame(int x, int y, int w, int h, const char* label) {
    Fl_Group* g = Frame(x, y, w, h, label);
    Darken(g);
    return g;
}

Fl_Group* PlainGroup(int x, int y, int w, int h) {
    Fl_Group* g = new Fl_Group(x, y, w, h);
    g->box(FL_NO_BOX);
    return g;
}

Fl_Button* Button(int x, int y, int w, const char* label, Fl_Callback* cb) {
    Fl_Button* b = new KeyButton(x, y, w, 22, label);
    b->callback(cb);
    return b;
}

// A button of a main flow: its key presses it from anywhere in the window,
// and its tooltip names the key.
Fl_Button* FlowButton(int x, int y, int w, const char* label, Fl_Callback* cb, int key, const char* what) {
    Fl_Button* b = Button(x, y, w, label, cb);
    AddFlowKey(key, b);
    b->copy_tooltip((std::string(what) + " - " + KeyName(key)).c_str());
    return b;
}

// A field that only shows: a click selects its text, Tab passes it by.
template <class Field>
Field* ShowOnly(Field* f) {
    f->clear_visible_focus();
    return f;
}

// Fields and choices show their text in the fixed-pitch field font.
template <class Field>
Field* InFieldFont(Field* f) {
    f->textfont(FIELD_FONT);
    f->textsize(FIELD_SIZE);
    f->labelsize(LABEL_SIZE);
    return f;
}

Fl_Input* Input(int x, int y, int w, const char* label, Fl_Callback* cb) {
    Fl_Input* f = InFieldFont(new Fl_Input(x, y, w, 22, label));
    f->callback(cb);
    return f;
}

Fl_Output* RangeField(int which) {
    static const char* const LABELS[PARAM_COUNT] = {
        "Диаметр (мм): ",   "Сечение (мм2): ",  "КУ: ",
        "Rпогон (Ом/км): ", "Rcu (Ом*мм2/м): ", "Ral (Ом*мм2/м): ",
        "Укрутка (К1*К2): ",
    };
    Fl_Output* f = ShowOnly(InFieldFont(new Fl_Output(258, 290 + 30 * which, 184, 22, LABELS[which])));
    f->value(RangeText(which).c_str());
    return f;
}

// The bar fills in the selection colour of the list: the page's own grey
// would make a finished bar look like one that never started.  Under it,
// in small type, the line that says what the bar counts.
Fl_Progress* Progress(Fl_Box** caption) {
    Fl_Progress* p = new Fl_Progress(14, 466, 432, 10);
    p->selection_color(FL_SELECTION_COLOR);
    p->minimum(0);
    p->value(0);
    *caption = new Fl_Box(14, 477, 432, 12);
    (*caption)->box(FL_NO_BOX);
    (*caption)->labelsize(CAPTION_SIZE);
    (*caption)->labelcolor(FL_WHITE);
    (*caption)->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    return p;
}

// A white display whose text and style buffers start empty.
template <class Display = Fl_Text_Display>
Display* TextDisplay(Fl_Text_Buffer** text, Fl_Text_Buffer** style) {
    Display* d = new Display(8, 59, 444, 454);
    d->color(FL_WHITE);
    d->selection_color(FL_RED);
    d->textcolor(FL_BLACK);
    *text = new Fl_Text_Buffer(0, 1024);
    *style = new Fl_Text_Buffer(0, 1024);
    d->buffer(*text);
    d->highlight_data(*style, StyleTable, 1, 'A', nullptr, nullptr);
    return d;
}

void BuildConnectionFrame() {
    Fl_Group* frame = Frame(6, 56, 448, 65, "Соединение с прибором");
    frame->align(TOP_LEFT);
    PortField = ShowOnly(new Fl_Output(21, 61, 420, 24));
    SearchButton = FlowButton(21, 93, 100, "Поиск...", COM_Search, FL_F + 2, "Найти прибор и установить связь");
    IdentityField = ShowOnly(new Fl_Output(131, 93, 201, 20));
    IdentityField->value(NO_IDENTITY);
    EndButton = Button(343, 93, 100, "Конец связи", COM_EndSession);
    frame->end();
}

void BuildListGroup() {
    Fl_Group* group = PlainGroup(6, 145, 224, 280);
    NameField = InFieldFont(new Fl_Input(11, 150, 438, 24));
    CableList = new Fl_Multi_Browser(11, 176, 209, 239);
    CableList->callback(ListCallback);
    group->end();
}

void BuildMetalChoice() {
    MetalChoice = InFieldFont(new Fl_Input_Choice(320, 377, 129, 22, "Металл ТПЖ"));
    for (size_t i = 0; i < METAL_COUNT; ++i) MetalChoice->add(ToUTF8(MetalTable[i]).c_str());
    MetalChoice->callback(MetalCallback);
    // Typed text is taken when the field is left (or with Enter), not on
    // every key press: most metal names hold a blank.
    MetalChoice->input()->when(FL_WHEN_RELEASE | FL_WHEN_ENTER_KEY);
}

void BuildParameterGroup() {
    Fl_Group* group = PlainGroup(233, 206, 220, 196);
    DiameterField = Input(357, 210, 92, "Диаметр (мм)", DiameterCallback);
    SectionField = Input(357, 234, 92, "Сечение (мм2)", SectionCallback);
    KuField = Input(357, 258, 92, "КУ", KuCallback);
    RkmField = Input(357, 281, 92, "Rпогон (Ом/км)", RkmCallback);
    RcuField = Input(357, 305, 92, "Rcu (Ом*мм2/м)", RcuCallback);
    RalField = Input(357, 329, 92, "Ral (Ом*мм2/м)", RalCallback);
    TwistField = Input(357, 353, 92, "Укрутка (К1*К2)", TwistCallback);
    BuildMetalChoice();
    group->end();
}

// The largest label size up to the default at which `label` fits `width`
// pixels in the label font, so that neither heading is cut off by a face
// wider than the one the layout was drawn with.
Fl_Fontsize FittingLabelSize(const char* label, int width) {
    Fl_Fontsize size = FL_NORMAL_SIZE;
    for (; size > 8; --size) {
        fl_font(FL_HELVETICA, size);
        if (fl_width(label) <= width) break;
    }
    return size;
}

void BuildCableFrame() {
    Fl_Group* frame = DarkFrame(6, 145, 448, 277, CABLE_FRAME_LABEL);
    frame->labelsize(FittingLabelSize(CABLE_FRAME_LABEL, frame->w()));
    BuildListGroup();
    Button(230, 175, 219, "Изменить имя кабеля", RenameCallback);
    BuildParameterGroup();
    frame->end();
}

Fl_Group* TransferPage(const char* label) {
    Fl_Group* g = new Fl_Group(6, 454, 448, 63, label);
    Darken(g);
    g->labelfont(FL_HELVETICA_BOLD);
    return g;
}

Fl_Group* BuildReceivePage() {
    Fl_Group* page = TransferPage("Прибор -------> ПК        ");
    page->align(TOP_LEFT);
    ReceiveProgress = Progress(&ReceiveCaption);
    ReceiveButton = FlowButton(46, 490, 140, "Принять данные", ReceiveCallback, FL_F + 3, "Принять записи из прибора");
    SaveButton = FlowButton(267, 490, 140, "Сохранить в файл", SaveCallback, FL_F + 4,
                            "Сохранить выделенные строки списка в файл");
    page->end();
    return page;
}

void BuildSendPage() {
    Fl_Group* page = TransferPage("        ПК -------> Прибор");
    SendProgress = Progress(&SendCaption);
    LoadButton = FlowButton(14, 490, 130, "Выбрать файл", LoadCallback, FL_F + 5, "Загрузить записи из файла");
    SendButton = FlowButton(158, 490, 140, "Передать данные", SendCallback, FL_F + 6, "Передать записи списка в прибор");
    UndoButton = FlowButton(312, 490, 134, "Вернуть как было", UndoCallback, FL_F + 7,
                            "Вернуть записи прибора, измененные последней передачей");
    page->end();
}

void BuildTransferTabs() {
    Fl_Tabs* tabs = new KeyTabs(6, 429, 448, 88);
    tabs->box(FL_UP_FRAME);
    Darken(tabs);
    Fl_Group* receive = BuildReceivePage();
    BuildSendPage();
    tabs->end();
    tabs->value(receive);
}

Fl_Group* BuildConnectionTab() {
    Fl_Group* tab = TabPage("Соединение");
    BuildConnectionFrame();
    BuildCableFrame();
    BuildTransferTabs();
    tab->end();
    return tab;
}

void BuildLogTab() {
    Fl_Group* tab = TabPage("Протокол");
    Fl_Group* frame = DarkFrame(6, 57, 448, 458, "Протокол обмена Vistemar и ПК");
    frame->align(TOP_LEFT);
    LogDisplay = TextDisplay<LogView>(&LogBuffer, &LogStyleBuffer);
    frame->end();
    tab->end();
}

void BuildRecordCountField() {
    RecordCountField = Input(348, 100, 92, "Количество скачиваемых записей (1-999):",
                             RecordCountCallback);
}

void BuildPortSettings() {
    PortModeChoice = InFieldFont(new Fl_Input_Choice(348, 130, 92, 22, "Выбор COM-порта:"));
    PortModeChoice->add(AUTOMATIC_MODE);
    PortModeChoice->add(MANUAL_MODE);
    PortModeChoice->callback(PortModeCallback);
    // The СОМ of this label is written in Cyrillic letters.
    PortNumberField = Input(348, 160, 92, "Номер СОМ-порта (1-256):", PortNumberCallback);
}

// An option that a send reads when it starts; it has no callback of its
// own (the remembered settings give it one that saves it).
Fl_Check_Button* Option(int y, const char* label) {
    Fl_Check_Button* b = new Fl_Check_Button(14, y, 426, 22, label);
    b->labelsize(LABEL_SIZE);
    return b;
}

void BuildGeneralFrame() {
    Fl_Group* frame = DarkFrame(4, 60, 452, 196, "Общие");
    // The look chooser brings its own callback and shows the look in use.
    LookChoice = InFieldFont(new Fl_Scheme_Choice(340, 70, 100, 25, "Внешний вид программы:"));
    BuildRecordCountField();
    BuildPortSettings();
    // The options sit in the frame's free space below the port settings.
    PreviewBeforeSendCheck = Option(186, "Показывать изменения перед передачей");
    VerifyAfterSendCheck = Option(208, "Проверять после передачи");
    CopyBeforeSendCheck = Option(230, "Сохранять копию прибора перед передачей");
    frame->end();
}

void BuildRangesFrame() {
    Fl_Group* frame = DarkFrame(4, 280, 452, 485, "Допустимые значения параметров");
    for (int which = 0; which < static_cast<int>(PARAM_COUNT); ++which) RangeField(which);
    frame->end();
}

void BuildSettingsTab() {
    Fl_Group* tab = TabPage("Настройки");
    BuildGeneralFrame();
    BuildRangesFrame();
    tab->end();
}

// Styles first: the display measures the lines when the text arrives, and
// an unstyled byte would be measured in the display's larger default font.
void FillHelp(Fl_Text_Buffer* text, Fl_Text_Buffer* style) {
    style->text(std::string(sizeof HELP_TEXT - 1, 'A').c_str());
    text->text(HELP_TEXT);
}

void BuildHelpTab() {
    Fl_Group* tab = TabPage("Справка");
    Fl_Group* frame = DarkFrame(6, 57, 448, 458, "Краткое описание работы с программой");
    frame->align(TOP_LEFT);
    Fl_Text_Buffer* text = nullptr;
    Fl_Text_Buffer* style = nullptr;
    TextDisplay(&text, &style);
    FillHelp(text, style);
    frame->end();
    tab->end();
}

Fl_Tabs* BuildMainTabs() {
    Fl_Tabs* tabs = new KeyTabs(2, 2, 456, 516);
    Darken(tabs);
    tabs->labelfont(FL_HELVETICA_BOLD);
    Fl_Group* connection = BuildConnectionTab();
    BuildLogTab();
    BuildSettingsTab();
    BuildHelpTab();
    tabs->end();
    tabs->value(connection);
    return tabs;
}

}  // namespace

void BuildMainWindow() {
    UseRussianToolkitTexts();
    FillStyleTable();
    MainWindow = new FocusWindow(460, 520, WINDOW_TITLE);
    Fl_Tabs* tabs = BuildMainTabs();
    MainWindow->end();
    UseKeyboard(tabs);
    SetHelpKey(ShowGuide);
    MainWindow->resizable(nullptr);
    MainWindow->callback(CloseCallback);
    ResetWindowState();
}

// Each file that keeps state resets its own (gui/README.md lists them);
// the bars and their captions are the window's.
void ResetWindowState() {
    ResetSession();
    ResetConnect();
    ResetSettings();
    StartCatalogue(static_cast<uint32_t>(ParseInt(RecordCountField->value())));
    for (Fl_Progress* bar : {ReceiveProgress, SendProgress}) bar->value(0);
    for (Fl_Box* caption : {ReceiveCaption, SendCaption}) caption->label(nullptr);
    ResetWorkLog();
    ResetSendOptions();
    ResetUndo();
    ResetStrayReplies();
    ResetTransfers();
}
