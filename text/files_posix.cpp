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
