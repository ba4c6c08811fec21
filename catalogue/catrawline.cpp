// Lines as the catalogue file holds them, and the program's stop.
#include "catrawline.h"

namespace {

// What the program asked with SetCatalogueStop.
bool (*StopAsked)() = nullptr;

}  // namespace

void SetCatalogueStop(bool (*stop)()) { StopAsked = stop; }

bool CatalogueStopping() { return StopAsked && StopAsked(); }

long ReadLine(FILE* f, char* buf, size_t size, char end) {
    size_t len = 0, read = 0;
    bool overflow = false;
    int c = std::getc(f);
    if (c == EOF) return -1;
    for (; c != EOF && c != end; c = std::getc(f)) {
        if (++read % CATREAD_STOP_EVERY == 0 && CatalogueStopping())
            return -2;   // the rest of a long line left unread
        if (len + 1 < size) {
            buf[len++] = static_cast<char>(c);
        } else if (c == '\r') {
            // A CR that ends the line is its line end, not a character.
            int next = std::getc(f);
            if (next == '\n' || next == EOF) break;
            std::ungetc(next, f);
            overflow = true;
        } else {
            overflow = true;
        }
    }
    if (end == '\n' && len > 0 && buf[len - 1] == '\r' && !overflow) --len;
    buf[len] = 0;
    return overflow ? -2 : static_cast<long>(len);
}

long ReadLine(FILE* f, char* buf, size_t size) { return ReadLine(f, buf, size, '\n'); }
