// The log of a run whose console is gone.
#include "console_log.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "console.h"
#include "text/files.h"

const char CONSOLE_LOG_FILE[] = "Vist_COM.log";

namespace {

char heading[512];
bool opened = false;   // this run's part of the log has begun

// Writes the lines that open this run's part of the log to `f`.
void WriteOpening(FILE* f, const char* why) {
    char when[32] = "";
    const std::time_t t = std::time(nullptr);
    if (const std::tm* lt = std::localtime(&t)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", lt);
    std::fprintf(f, "==== %s Vist_COM: %s\n", when, why);
    if (heading[0]) std::fprintf(f, "%s\n", heading);
}

}  // namespace

void ConsoleLogHeading(const char* utf8) {
    std::snprintf(heading, sizeof heading, "%s", utf8 ? utf8 : "");
}

void ConsoleLogText(const char* utf8, const char* why) {
    FILE* f = FileOpen(CONSOLE_LOG_FILE, "a");
    if (!f) return;
    if (!opened) {
        std::fseek(f, 0, SEEK_END);
        if (std::ftell(f) == 0) std::fputs("\xEF\xBB\xBF", f);
        WriteOpening(f, why);
        opened = true;
    }
    std::fputs(utf8, f);
    std::fclose(f);
}
