// Where the user's guide is, on Windows: the folder "guide" beside the .exe.
#include "guide.h"

#include <windows.h>

std::string GuideFor(const std::string& program_folder) {
    return program_folder.empty() ? "" : program_folder + "\\guide\\index.html";
}

std::string GuidePath() {
    wchar_t self[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
    // A path too long for the buffer is cut and the buffer's size returned, so that value counts
    // as failure too.
    if (n == 0 || n >= sizeof self / sizeof self[0]) return "";
    std::wstring path(self, n);
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return "";
    path.resize(slash);
    // This call only measures; the size includes the terminating zero, so 1 means an empty folder.
    const int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return "";
    std::string folder(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, &folder[0], size, nullptr, nullptr);
    // Drops the converted terminating zero, which would otherwise stand inside the path before
    // "\guide".
    folder.resize(static_cast<size_t>(size - 1));
    return GuideFor(folder);
}
