// The window program on Linux.
#include <FL/Fl.H>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"

extern char** environ;

void ConsoleToUtf8() {}

void SetWindowIcons() {}

bool OpenDocument(const std::string& path, std::string* why) {
    // The child starts xdg-open and ends: xdg-open, and the browser it may
    // become, belong to no one here, and nothing is left to reap.
    const pid_t child = fork();
    if (child < 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (child == 0) {
        char program[] = "xdg-open";
        char* argv[] = {program, const_cast<char*>(path.c_str()), nullptr};
        pid_t viewer;
        _exit(posix_spawnp(&viewer, program, nullptr, nullptr, argv, environ));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    *why = std::string("xdg-open не запускается: ") +
           (WIFEXITED(status) ? std::strerror(WEXITSTATUS(status)) : "процесс прерван");
    return false;
}

void SetFonts(int field_slot) {
    Fl::set_font(static_cast<Fl_Font>(field_slot), "DejaVu Sans Mono");
    Fl::set_font(FL_HELVETICA, " Liberation Sans");
    Fl::set_font(FL_HELVETICA_BOLD, "BLiberation Sans");
}
