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
// Set by ConsoleRunDone while the console was still there: the run's exit
// status (-1: not done) and its last words.
int done_status = -1;
char done_outcome[1024];

// Writes the lines that open this run's part of the log to `f`.
void WriteOpening(FILE* f, const char* why) {
    char when[32] = "";
    const std::time_t t = std::time(nullptr);
    if (const std::tm* lt = std::localtime(&t)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", lt);
    std::fprintf(f, "==== %s Vist_COM: %s, %s\n", when, why,
                 done_status < 0 ? "сеанс прерван" : "сеанс уже был завершен");
    if (heading[0]) std::fprintf(f, "%s\n", heading);
    if (done_status >= 0)
        std::fprintf(f, "Сеанс завершен до того, как консоль закрылась (код завершения %d)%s\n", done_status,
                     done_outcome);
}

}  // namespace

void ConsoleLogHeading(const char* utf8) {
    std::snprintf(heading, sizeof heading, "%s", utf8 ? utf8 : "");
}

void ConsoleRunDone(int status, const char* outcome) {
    if (ConsoleGone()) return;   // gone while the run was under way: it was stopped
    std::snprintf(done_outcome, sizeof done_outcome, "%s", outcome ? outcome : "");
    done_status = status;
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
