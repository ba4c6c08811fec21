// Where the user's guide is, on Linux.  VIST_SOURCE_DIR is set by the build.
#include "guide.h"

#include <unistd.h>

#include <climits>

#include "files.h"

namespace {

const char INSTALLED[] = "/share/doc/vistemar/guide/index.html";
const char IN_SOURCES[] = "/docs/guide/index.html";

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    // The size test must come first: for an s shorter than the tail the unsigned subtraction would
    // wrap round.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

std::string GuideFor(const std::string& program_folder) {
    // Dropping the four characters of "/bin" leaves the prefix: "/usr/bin" becomes "/usr", then
    // INSTALLED is added.
    if (EndsWith(program_folder, "/bin"))
        return program_folder.substr(0, program_folder.size() - 4) + INSTALLED;
    if (FileExists((program_folder + "/CMakeCache.txt").c_str())) return std::string(VIST_SOURCE_DIR) + IN_SOURCES;
    return "";
}

std::string GuidePath() {
    char self[PATH_MAX];
    // readlink writes no terminating zero, so the path is built from the returned length n; -1
    // means failure.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    const std::string path(self, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : GuideFor(path.substr(0, slash));
}
