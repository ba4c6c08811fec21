// Port names: the rules shared by every platform.
#include <climits>
#include <cstdio>
#include <cstring>

#include "portname.h"
#include "text/utf8.h"

// Refuses port names that are empty, overlong or out of range, and turns COMn into its number. The
// checks return false with a user message in `why`. ParseComName gives -1 without a message and
// accepts numbers up to INT_MAX, so the range is a separate check.
bool CheckPortArg(const char* arg, char* why, size_t why_size) {
    if (arg == nullptr || arg[0] == '\0') {
        std::snprintf(why, why_size, "не указан порт");
        return false;
    }
    if (Utf8CharacterCount(arg) <= PORT_ARG_MAX) return true;
    const size_t len = std::strlen(arg);
    char shown[41];
    // The limit counts characters but `shown` holds bytes, so the text is cut within 40 bytes
    // without splitting a character.
    size_t cut = Utf8WholePrefix(arg, len < sizeof shown - 1 ? len : sizeof shown - 1);
    std::memcpy(shown, arg, cut);
    shown[cut] = '\0';
    std::snprintf(why, why_size, "имя порта длиннее %zu символов: %s%s", PORT_ARG_MAX, shown,
                  cut < len ? "..." : "");
    return false;
}

bool NotAPortName(const char* name, char* why, size_t why_size) {
    std::snprintf(why, why_size, "'%s' - не имя последовательного порта: укажите COM1-COM%d", name, COM_NUMBER_MAX);
    return false;
}

bool ComNumberInRange(int n, char* why, size_t why_size) {
    if (n >= 1 && n <= COM_NUMBER_MAX) return true;
    char name[16];
    std::snprintf(name, sizeof name, "COM%d", n);
    return NotAPortName(name, why, why_size);
}

int ParseComName(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < 3; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // A shorter name stops here at its terminator, so nothing past its end is read.
        if (c != "COM"[i]) return -1;
    }
    const char* p = name + 3;
    if (*p == '\0') return -1;
    long long n = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        // Testing after each digit keeps n * 10 within long long; COM0 gives 0 and COM007 gives 7.
        if (n > INT_MAX) return -1;
    }
    return static_cast<int>(n);
}
