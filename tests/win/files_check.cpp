// Files named in UTF-8 (text/files.h) on either system, with no test
// framework so that the same program runs on Linux (ctest) and under Wine
// (scripts/wine-tests.sh):
//
//   files_check FOLDER ARGUMENT
//
// FOLDER must exist and ARGUMENT must be "Кабели Ω"; the environment
// variable VIST_FILES_CHECK must hold "трасса Ω.txt".  Ω is in no
// single-byte code page of Windows, so on Windows the files below can only
// be reached through the wide calls, whatever the ANSI code page.  Prints
// each failure and exits 0 when all pass.
#include <cstdio>
#include <cstring>
#include <string>

#include "text/files.h"

namespace {

const char ARGUMENT[] = "Кабели Ω";
const char ENV_VALUE[] = "трасса Ω.txt";

int failures = 0;

void Check(bool ok, const char* what, const std::string& name) {
    if (ok) return;
    std::printf("FAILED %s: %s\n", what, name.c_str());
    ++failures;
}

bool Write(const std::string& name, const char* text) {
    FILE* f = FileOpen(name.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fputs(text, f) >= 0;
    return std::fclose(f) == 0 && ok;
}

std::string Read(const std::string& name) {
    FILE* f = FileOpen(name.c_str(), "rb");
    if (!f) return "(cannot be opened)";
    char buf[256];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    return std::string(buf, n);
}

}  // namespace

int main(int argc, char** argv) {
    argv = Utf8Arguments(argc, argv);
    if (argc != 3) {
        std::printf("usage: files_check FOLDER ARGUMENT\n");
        return 2;
    }
    Check(std::strcmp(argv[2], ARGUMENT) == 0, "the argument as UTF-8", argv[2]);
    Check(EnvText("VIST_FILES_CHECK") == ENV_VALUE, "the environment as UTF-8", EnvText("VIST_FILES_CHECK"));
    Check(EnvText("VIST_FILES_CHECK_UNSET").empty(), "an unset variable is empty", "VIST_FILES_CHECK_UNSET");

    const std::string folder = argv[1];
    Check(FileExists(folder.c_str()), "the folder exists", folder);
    const std::string partial = folder + "/каталог Ω.partial.txt";
    const std::string final_name = folder + "/каталог Ω.txt";
    const std::string missing = folder + "/нет такого.txt";
    FileRemove(partial.c_str());
    FileRemove(final_name.c_str());

    Check(!FileExists(missing.c_str()), "a missing file does not exist", missing);
    Check(FileOpen(missing.c_str(), "rb") == nullptr, "a missing file does not open", missing);
    Check(!FileRemove(missing.c_str()), "a missing file is not removed", missing);

    Check(Write(final_name, "старый\r\n"), "write", final_name);
    Check(Write(partial, "новый\r\n"), "write", partial);
    Check(FileExists(partial.c_str()), "exists after writing", partial);
    Check(Read(partial) == "новый\r\n", "read back byte for byte", partial);
    // The finished file replaces the old one in one step.
    Check(FileRename(partial.c_str(), final_name.c_str()), "rename over an existing file", final_name);
    Check(!FileExists(partial.c_str()), "the renamed file is gone", partial);
    Check(Read(final_name) == "новый\r\n", "the new content in place", final_name);
    Check(!FileRename(missing.c_str(), final_name.c_str()), "renaming a missing file fails", missing);
    Check(Read(final_name) == "новый\r\n", "a failed rename leaves the file", final_name);
    FILE* a = FileOpen(final_name.c_str(), "ab");
    Check(a != nullptr && std::fputs("ещё\r\n", a) >= 0 && std::fclose(a) == 0, "append", final_name);
    Check(Read(final_name) == "новый\r\nещё\r\n", "appended", final_name);
    Check(FileRemove(final_name.c_str()), "remove", final_name);
    Check(!FileExists(final_name.c_str()), "gone after removing", final_name);

    // A rename that never replaces: refused where a file is, both left.
    Check(Write(final_name, "старый\r\n") && Write(partial, "новый\r\n"), "write both", final_name);
    Check(FileRenameNew(partial.c_str(), final_name.c_str()) == RenameNew::Taken, "a rename onto a file is refused",
          final_name);
    Check(Read(final_name) == "старый\r\n" && Read(partial) == "новый\r\n", "both as they were", final_name);
    Check(FileRemove(final_name.c_str()), "remove", final_name);
    Check(FileRenameNew(partial.c_str(), final_name.c_str()) == RenameNew::Renamed, "a rename onto no file",
          final_name);
    Check(!FileExists(partial.c_str()) && Read(final_name) == "новый\r\n", "renamed", final_name);
    Check(FileRenameNew(missing.c_str(), partial.c_str()) == RenameNew::Failed, "renaming a missing file fails",
          missing);

    // Only the file seen is removed: not one that took its name since.
    const FileSeen seen = FileLook(final_name.c_str());
    Check(seen.present && SameFile(FileLook(final_name.c_str()), seen), "a file looked at twice is the same",
          final_name);
    Check(!FileLook(missing.c_str()).present, "a missing file is seen as nothing", missing);
    Check(!FileLook(folder.c_str()).present && !FileRemoveIfSame(folder.c_str(), FileLook(folder.c_str())),
          "a folder is no file, and is never removed", folder);
    Check(FileExists(folder.c_str()), "the folder is still there", folder);
    Check(Write(partial, "другой\r\n") && FileRename(partial.c_str(), final_name.c_str()),
          "another file takes the name", final_name);
    Check(!SameFile(FileLook(final_name.c_str()), seen), "the other file is another", final_name);
    Check(!FileRemoveIfSame(final_name.c_str(), seen), "the other file is not removed", final_name);
    Check(Read(final_name) == "другой\r\n", "the other file as it was", final_name);
    Check(FileRemoveIfSame(final_name.c_str(), FileLook(final_name.c_str())), "the file seen is removed",
          final_name);
    Check(!FileExists(final_name.c_str()), "gone after removing what was seen", final_name);

    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
