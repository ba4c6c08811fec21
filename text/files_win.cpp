// Files named in UTF-8 on Windows: each name converted to UTF-16 once, here,
// and handed to the wide calls.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/files.h"

namespace {

// `utf8` as UTF-16 in `wide`.  Returns false for a text that is not valid
// UTF-8 (or too long for the system).
bool Widen(const char* utf8, std::wstring* wide) {
    // The length -1 makes the call count the closing zero as well, so "a.txt" measures 6 units and
    // even an empty text 1; 0 can only mean failure. The last unit is dropped again below.
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (units <= 0) return false;
    wide->assign(static_cast<size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &(*wide)[0], units) != units)
        return false;
    wide->resize(static_cast<size_t>(units) - 1);   // the zero unit
    return true;
}

// `wide` (zero-terminated) as UTF-8.
std::string Narrow(const wchar_t* wide) {
    // Measured first, then converted: four Cyrillic letters give 8 bytes plus the zero, 9 in all,
    // and the text is cut back to 8.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return "";
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &out[0], bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes) - 1);
    return out;
}

// One buffer shared by the calls below. A success does not clear it, so it tells something only
// right after a call that reported failure.
char Failure[160];

// Keeps the C runtime's reason for the call that failed now.
void NoteErrno() { std::snprintf(Failure, sizeof Failure, "%s", std::strerror(errno)); }

// Keeps the system's message for the Win32 call that failed now.
void NoteLastError() {
    // Read before anything else, since later system calls may overwrite the code.
    const DWORD code = GetLastError();
    wchar_t text[160];
    // No arguments are passed, so inserts such as %1 must stay as they are. The size is in UTF-16
    // units, not bytes.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                   text, sizeof text / sizeof text[0], nullptr);
    // No text for this code, or one longer than the buffer: the number is kept instead.
    if (n == 0) {
        std::snprintf(Failure, sizeof Failure, "Win32 error %lu", static_cast<unsigned long>(code));
        return;
    }
    // System messages usually end in a line break, which would spoil a line that quotes the
    // reason.
    std::string utf8 = Narrow(text);
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
    std::snprintf(Failure, sizeof Failure, "%s", utf8.c_str());
}

// A name that is no valid UTF-8 names no file.
void NoteBadName() { std::snprintf(Failure, sizeof Failure, "%s", std::strerror(EINVAL)); }

}  // namespace

FILE* FileOpen(const char* name, const char* mode) {
    std::wstring wname, wmode;
    if (!Widen(name, &wname) || !Widen(mode, &wmode)) {
        // The runtime is never called on this path, so errno is set by hand for callers that read
        // it as after std::fopen.
        errno = EINVAL;
        NoteBadName();
        return nullptr;
    }
    FILE* f = _wfopen(wname.c_str(), wmode.c_str());
    if (!f) NoteErrno();
    return f;
}

bool FileRename(const char* from, const char* to) {
    std::wstring wfrom, wto;
    if (!Widen(from, &wfrom) || !Widen(to, &wto)) return NoteBadName(), false;
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy
    // and a delete, which would not be one step.
    const bool ok =
        MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) NoteLastError();
    return ok;
}

bool FileRemove(const char* name) {
    std::wstring wname;
    if (!Widen(name, &wname)) return NoteBadName(), false;
    const bool ok = DeleteFileW(wname.c_str()) != 0;
    if (!ok) NoteLastError();
    return ok;
}

FILE* FileCreateNew(const char* name) {
    std::wstring wname;
    if (!Widen(name, &wname)) return NoteBadName(), nullptr;
    // CREATE_NEW checks and creates in one step. Others may read the file while it is open, but
    // not write, rename or delete it.
    HANDLE h = CreateFileW(wname.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return NoteLastError(), nullptr;
    // Ownership moves from the handle to the descriptor and then to the stream, so the caller's
    // fclose closes all three.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    FILE* f = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (!f) {
        NoteErrno();
        // Only the last owner is closed: _close closes the handle too. This comes before the
        // delete, which the open handle would block.
        if (fd >= 0) _close(fd); else CloseHandle(h);
        DeleteFileW(wname.c_str());
    }
    return f;
}

long ProcessNumber() { return static_cast<long>(GetCurrentProcessId()); }

namespace {

// What the open handle `h` is.
FileSeen SeenOf(HANDLE h) {
    FileSeen seen;
    BY_HANDLE_FILE_INFORMATION info;
    // A folder counts as no file, so `present` stays false.
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return seen;
    seen.present = true;
    seen.volume = info.dwVolumeSerialNumber;
    // Widened before the shift, as a DWORD has only 32 bits: high 1 and low 5 give 4294967301.
    seen.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    seen.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    seen.time = (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                info.ftLastWriteTime.dwLowDateTime;
    return seen;
}

}  // namespace

FileSeen FileLook(const char* name) {
    std::wstring wname;
    if (!Widen(name, &wname)) return FileSeen{};
    // Asks for attributes only and shares everything, so a look does not disturb other users of
    // the file. FILE_FLAG_BACKUP_SEMANTICS lets a folder open as well; SeenOf then sorts it out.
    HANDLE h = CreateFileW(wname.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FileSeen{};
    const FileSeen seen = SeenOf(h);
    CloseHandle(h);
    return seen;
}

RenameNew FileRenameNew(const char* from, const char* to) {
    std::wstring wfrom, wto;
    if (!Widen(from, &wfrom) || !Widen(to, &wto)) return NoteBadName(), RenameNew::Failed;
    if (MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_WRITE_THROUGH)) return RenameNew::Renamed;
    const DWORD code = GetLastError();
    // A taken name is an expected outcome, so FileFailure keeps its earlier text.
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return RenameNew::Taken;
    NoteLastError();
    return RenameNew::Failed;
}

bool FileRemoveIfSame(const char* name, const FileSeen& seen) {
    std::wstring wname;
    if (!seen.present || !Widen(name, &wname)) return false;
    // Without FILE_SHARE_DELETE no one renames or removes the file while
    // the handle is open: what is looked at is what is removed.
    HANDLE h = CreateFileW(wname.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // This only marks the file; it goes when the handle is closed. The mark needs the DELETE right
    // requested above.
    FILE_DISPOSITION_INFO gone = {TRUE};
    const bool removed =
        SameFile(SeenOf(h), seen) && SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(h);
    return removed;
}

const char* FileFailure() { return Failure; }

bool FileExists(const char* name) {
    std::wstring wname;
    return Widen(name, &wname) && GetFileAttributesW(wname.c_str()) != INVALID_FILE_ATTRIBUTES;
}

char** Utf8Arguments(int argc, char** argv) {
    // Static, because the returned pointers lead into these strings and must outlive the call.
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide) return argv;
    // The runtime split the same command line; should the two splits ever
    // disagree, the runtime's arguments stand.
    if (n == argc) {
        texts.clear();
        for (int i = 0; i < n; ++i) texts.push_back(Narrow(wide[i]));
        pointers.clear();
        // Taken only once `texts` is complete: a growing vector moves its strings, and earlier
        // pointers would dangle.
        for (std::string& t : texts) pointers.push_back(&t[0]);
        pointers.push_back(nullptr);
    }
    LocalFree(wide);
    return n == argc ? pointers.data() : argv;
}

std::string EnvText(const char* name) {
    std::wstring wname;
    if (!Widen(name, &wname)) return "";
    const wchar_t* v = _wgetenv(wname.c_str());
    return v ? Narrow(v) : "";
}
