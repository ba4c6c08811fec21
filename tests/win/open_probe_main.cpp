// A stand-in browser for the Wine tests: registered in the test prefix as
// the program that opens .html files, it notes what it was asked to open
// instead of showing it, so that a test sees the file the shell handed over
// when Vist_Link's F1 or the Start-menu entry of the guide opened one:
//
//   open_probe NOTES ARGUMENT...
//
// appends each ARGUMENT (UTF-8) to the file NOTES as a line of its own,
// then a line "--", and exits 0; exits 1 when NOTES cannot be written, 2
// without arguments.  A window program (no console comes up) that shows no
// window.
#include <cstdio>

#include "text/files.h"

int main(int argc, char** argv) {
    argv = Utf8Arguments(argc, argv);
    if (argc < 2) return 2;
    FILE* notes = FileOpen(argv[1], "ab");
    if (!notes) return 1;
    for (int i = 2; i < argc; ++i) std::fprintf(notes, "%s\n", argv[i]);
    std::fprintf(notes, "--\n");
    return std::fclose(notes) == 0 ? 0 : 1;
}
