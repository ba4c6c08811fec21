// The window program on Windows.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace {

// Fixed-pitch faces in order of preference; the first one the system has
// is the fields' font.
const char* const FIELD_FACES[] = {"Consolas", "Lucida Console", "Courier New",
                                   "Liberation Mono", "DejaVu Sans Mono"};
constexpr int FACE_COUNT = sizeof FIELD_FACES / sizeof FIELD_FACES[0];

// Scalable fixed-pitch faces with Cyrillic letters, as found by the
// enumeration: `best` is the index in FIELD_FACES of the most preferred
// one seen, `any` the name of some other one (UTF-8), for when none of
// them is there.
struct FaceSearch {
    int best = FACE_COUNT;
    char any[LF_FACESIZE * 3] = "";
};

int CALLBACK NoteFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM data) {
    FaceSearch& search = *reinterpret_cast<FaceSearch*>(data);
    if (!(type & TRUETYPE_FONTTYPE) || (lf->lfPitchAndFamily & 3) != FIXED_PITCH ||
        lf->lfFaceName[0] == L'@')
        return 1;
    char name[sizeof search.any];
    if (!WideCharToMultiByte(CP_UTF8, 0, lf->lfFaceName, -1, name, sizeof name, nullptr, nullptr))
        return 1;
    for (int i = 0; i < search.best; ++i)
        if (std::strcmp(name, FIELD_FACES[i]) == 0) search.best = i;
    if (!search.any[0]) std::snprintf(search.any, sizeof search.any, "%s", name);
    return 1;
}

}  // namespace

bool OpenDocument(const std::string& path, std::string* why) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (size <= 0) {
        *why = "имя файла не в UTF-8";
        return false;
    }
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], size);
    const INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return true;
    char text[64];
    std::snprintf(text, sizeof text, "ShellExecute: ошибка %d", static_cast<int>(result));
    *why = text;
    return false;
}

void ConsoleToUtf8() { std::system("chcp 65001 > nul"); }

// The icon is resource 1 of the .exe (packaging/windows/resources.rc.in),
// at the sizes the system uses for title bars and the task bar.
void SetWindowIcons() {
    HINSTANCE self = GetModuleHandleW(nullptr);
    auto load = [self](int metric_x, int metric_y) {
        return static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(metric_x),
                                             GetSystemMetrics(metric_y), LR_DEFAULTCOLOR));
    };
    HICON big = load(SM_CXICON, SM_CYICON), little = load(SM_CXSMICON, SM_CYSMICON);
    // The toolkit keeps copies.
    Fl_Window::default_icons(big, little);
    if (big) DestroyIcon(big);
    if (little) DestroyIcon(little);
}

// "Consolas" where the system has it (a face the system lacks would be
// replaced by a proportional one, and the right-aligned numbers would no
// longer line up); else another fixed-pitch face with Cyrillic letters.
void SetFonts(int field_slot) {
    FaceSearch search;
    LOGFONTW want = {};
    want.lfCharSet = RUSSIAN_CHARSET;
    HDC dc = GetDC(nullptr);
    if (dc) {
        EnumFontFamiliesExW(dc, &want, NoteFace, reinterpret_cast<LPARAM>(&search), 0);
        ReleaseDC(nullptr, dc);
    }
    const char* face = FIELD_FACES[0];
    if (search.best < FACE_COUNT)
        face = FIELD_FACES[search.best];
    else if (search.any[0])
        face = search.any;
    // The toolkit keeps the name it is given: it must outlive the program's
    // use of the slot.
    static char chosen[sizeof search.any];
    std::snprintf(chosen, sizeof chosen, "%s", face);
    Fl::set_font(static_cast<Fl_Font>(field_slot), chosen);
}
