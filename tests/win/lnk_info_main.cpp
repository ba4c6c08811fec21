// Prints what a shortcut (.lnk) holds, as the shell reads it, for the
// installer's checks under Wine:
//
//   lnk_info SHORTCUT.lnk
//
// prints the lines "target=", "arguments=", "folder=" (the working
// folder) and "icon=PATH,INDEX", in UTF-8.  Exits 1 when the shortcut
// cannot be read.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "text/files.h"

namespace {

std::string Utf8(const wchar_t* wide) {
    char out[4 * MAX_PATH + 4 * INFOTIPSIZE];
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    argv = Utf8Arguments(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lnk_info SHORTCUT.lnk\n");
        return 2;
    }
    wchar_t name[MAX_PATH];
    if (!MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, name, MAX_PATH)) return 1;
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    int status = 1;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(name, STGM_READ))) {
        wchar_t text[INFOTIPSIZE];
        int index = 0;
        if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH)))
            std::printf("target=%s\n", Utf8(text).c_str());
        if (SUCCEEDED(link->GetArguments(text, INFOTIPSIZE)))
            std::printf("arguments=%s\n", Utf8(text).c_str());
        if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH)))
            std::printf("folder=%s\n", Utf8(text).c_str());
        if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &index)))
            std::printf("icon=%s,%d\n", Utf8(text).c_str(), index);
        status = 0;
    }
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return status;
}
