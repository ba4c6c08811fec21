// Files named in UTF-8 on POSIX systems: the name's bytes are the name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/files.h"

namespace {

char Failure[160];

// Keeps the reason of the call that failed now; passes `ok` through.
template <typename T>
T Noted(T result, bool ok) {
    if (!ok) std::snprintf(Failure, sizeof Failure, "%s", std::strerror(errno));
    return result;
}

}  // namespace

FILE* FileOpen(const char* name, const char* mode) {
    FILE* f = std::fopen(name, mode);
    return Noted(f, f != nullptr);
}

bool FileRename(const char* from, const char* to) {
    const bool ok = std::rename(from, to) == 0;
    return Noted(ok, ok);
}

bool FileRemove(const char* name) {
    const bool ok = std::remove(name) == 0;
    return Noted(ok, ok);
}

FILE* FileCreateNew(const char* name) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Noted<FILE*>(nullptr, false);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        Noted(0, false);
        close(fd);
        unlink(name);
    }
    return f;
}

long ProcessNumber() { return static_cast<long>(getpid()); }

FileSeen FileLook(const char* name) {
    struct stat st;
    FileSeen seen;
    if (lstat(name, &st) != 0 || !S_ISREG(st.st_mode)) return seen;
    seen.present = true;
    seen.volume = static_cast<unsigned long long>(st.st_dev);
    seen.index = static_cast<unsigned long long>(st.st_ino);
    seen.size = static_cast<unsigned long long>(st.st_size);
    seen.time = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                static_cast<unsigned long long>(st.st_mtim.tv_nsec);
    return seen;
}

RenameNew FileRenameNew(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return RenameNew::Renamed;
    // A file system that knows no RENAME_NOREPLACE: a hard link, which
    // fails as well when the name is taken, then the old name dropped.
    if (errno == EINVAL || errno == ENOSYS) {
        if (link(from, to) == 0) return unlink(from), RenameNew::Renamed;
    }
    if (errno == EEXIST) return RenameNew::Taken;
    return Noted(RenameNew::Failed, false);
}

bool FileRemoveIfSame(const char* name, const FileSeen& seen) {
    if (!seen.present) return false;
    char aside[4200];
    std::snprintf(aside, sizeof aside, "%s.%ld.tmp", name, ProcessNumber());
    if (std::rename(name, aside) != 0) return false;   // nothing there (any more)
    if (SameFile(FileLook(aside), seen)) return unlink(aside) == 0;
    FileRenameNew(aside, name);   // another run's file goes back, unless yet another took its name
    return false;
}

const char* FileFailure() { return Failure; }

bool FileExists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0;
}

char** Utf8Arguments(int, char** argv) { return argv; }

std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
