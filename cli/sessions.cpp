// The console tool: run, handshake and sessions.
#include "sessions.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "catalogue/catfile.h"
#include "catalogue/transfer.h"
#include "console.h"
#include "devlink/frame.h"

unsigned Bad_KC = 0;
unsigned Stray_Replies = 0;

namespace {

TTY Port;
uint8_t rx[TTY_READ_SIZE];
uint8_t tx[FRAME_WRITE_SIZE];

const char* const USAGE[] = {
    "Использование:\n",
    "    Vist_COM.exe COMx R[:x:x]|W[:x:x]\n\n",
    "    COMx\t\t\tномер виртуального СОМ-порта\n",
    "    R\t\t\t\tЧтение ВСЕГО списка кабелей из прибора,\n",
    "\t\t\t\tначиная с ПЕРВОГО\n",
    "    R[:num:count]\t\tЧтение 'count'-кабелей из прибора,\n",
    "\t\t\t\tначиная с 'num'\n",
    "    W\t\t\t\tЗапись ВСЕГО списка кабелей в прибор,\n",
    "\t\t\t\tначиная с ПЕРВОГО\n",
    "    W[:num:count]\t\tЗапись 'count'-кабелей в прибор,\n",
    "\t\t\t\tначиная с 'num'\n\n",
    "\tДля режима 'R' прочитанный из прибора список кабелей\n",
    "\tбудет сохранен в текущем каталоге в файле\n",
    "\tс именем 'From_Vistemar.txt'\n",
    "\tДля режима 'W' список кабелей для записи в прибор\n",
    "\tбудет взят из текущего каталога из файла\n",
    "\tс именем 'To_Vistemar.txt'\n\n"};

const char FILE_MESSAGE[] = "'%s' - файл не может быть использован (отсутствует, занят и т.п.)\n";

struct Clock {
    unsigned h, m, s;
};

Clock Now() {
    std::time_t t = std::time(nullptr);
    std::tm* lt = std::localtime(&t);
    Clock c{0, 0, 0};
    if (lt) c = {static_cast<unsigned>(lt->tm_hour), static_cast<unsigned>(lt->tm_min),
                 static_cast<unsigned>(lt->tm_sec)};
    return c;
}

void PrintNoAnswer() {
    ConsolePrintf("\nНет ответа от прибора\nПовторите сеанс Vistemar<-->ПК\n");
}

// The report of a frame that failed the checksum check, with its bytes.
void ReportDamaged(unsigned position, const Exchange& ex) {
    ++Bad_KC;
    ConsolePrintf("\nЗапись %03u - КС НЕ совпадают: КСp=0x%02X КСс= 0x%02X "
                  "получено в посылке %u байт\n",
                  position, ex.check.computed, ex.check.received,
                  static_cast<unsigned>(ex.count));
    ConsolePrintf("Bad_KC = %u ", Bad_KC);
    for (int32_t i = 0; i < ex.count; ++i) ConsolePrintf("0x%02X ", rx[i]);
    ConsolePrintf("\n");
    ConsolePause();
}

// Prints `n` bytes of which the first are `shown`, as " 0x.." each.
void PrintStrayBytes(const uint8_t* shown, int32_t n) {
    const int32_t count = n < static_cast<int32_t>(STRAY_SHOWN) ? n : static_cast<int32_t>(STRAY_SHOWN);
    for (int32_t i = 0; i < count; ++i) ConsolePrintf(" 0x%02X", shown[i]);
    if (n > count) ConsolePrintf(" ...");
}

// The report of bytes that came with a reply but belong to no frame;
// `what` names the reply.
void ReportStray(const char* what, const Exchange& ex) {
    if (!HasStray(ex)) return;
    ++Stray_Replies;
    ConsolePrintf("\n%s - байты вне кадра ответа: перед кадром %u", what,
                  static_cast<unsigned>(ex.stray.before));
    PrintStrayBytes(ex.stray.first_before, ex.stray.before);
    ConsolePrintf("; после кадра %u", static_cast<unsigned>(ex.stray.after));
    PrintStrayBytes(ex.stray.first_after, ex.stray.after);
    ConsolePrintf("\n");
}

void ReportStrayRecord(unsigned position, const Exchange& ex) {
    char what[32];
    std::snprintf(what, sizeof what, "Запись %03u", position);
    ReportStray(what, ex);
}

void Send(TTY& port, const uint8_t* frame, size_t len) {
    port.Write(frame, static_cast<uint32_t>(len));
}

// The handshake, with the console's reports.  Returns EXIT_OK when
// identified.
int Identify(TTY& port) {
    uint8_t frame[FRAME_CONTINUE_SIZE];
    DeviceIdentity id;
    Exchange steps[2];
    const int result = Handshake(port, frame, rx, &id, steps);
    ReportStray("Ответ на открывающий кадр", steps[0]);
    if (result != 1) ReportStray("Ответ с номером прибора", steps[1]);
    if (result == 0) {
        ConsolePrintf("\nУстановлена связь с прибором VISTEMAR № %05u\n"
                      "Версия прошивки %u.%03u\n\n",
                      id.serial, id.fw_major, id.fw_minor);
        return EXIT_OK;
    }
    const Exchange& failed = steps[result - 1];
    if (failed.result == Reply::NoAnswer) {
        PrintNoAnswer();
        return EXIT_NO_ANSWER;
    }
    ConsolePrintf("КС НЕ совпадают: КСp=0x%02X КСс= 0x%02X \n", failed.check.computed,
                  failed.check.received);
    return EXIT_HANDSHAKE;
}

// Finishes a session file.  Returns false when the data did not reach disk.
bool CloseFile(FILE* f, const char* name) {
    bool ok = !std::ferror(f);
    ok = std::fclose(f) == 0 && ok;
    if (!ok) ConsolePrintf("\n'%s' - ошибка записи в файл\n", name);
    return ok;
}

// True when nothing but blanks and line ends follows in `f`.
bool OnlyBlanksFollow(FILE* f) {
    long at = std::ftell(f);
    int c;
    while ((c = std::getc(f)) != EOF)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    std::fseek(f, at, SEEK_SET);
    return c == EOF;
}

bool IsBlankLine(const char* line) {
    for (; *line; ++line)
        if (*line != ' ' && *line != '\t') return false;
    return true;
}

void PrintUsage() {
    for (const char* text : USAGE) ConsolePrintf("%s", text);
}

}  // namespace

int ReadSession(TTY& port, const RunParams& p) {
    FILE* f = std::fopen(p.file, "wb");
    if (!f) {
        ConsolePrintf(FILE_MESSAGE, p.file);
        ConsolePause();
        return EXIT_FILE;
    }
    bool file_ok = WriteHeader(f);
    Send(port, tx, BuildReadRequest(tx, p.num, p.count));
    ConsolePrintf("\nЧитаю записи из прибора. Записей: %u , начиная с номера: %u.\n",
                  static_cast<unsigned>(p.count), static_cast<unsigned>(p.num));
    const unsigned count = static_cast<unsigned>(p.count);
    static CableRecord record;
    for (unsigned remaining = count; remaining != 0; --remaining) {
        Exchange ex = ReadRecordReply(port, rx);
        if (ex.result == Reply::NoAnswer) {
            CloseFile(f, p.file);
            PrintNoAnswer();
            return EXIT_NO_ANSWER;
        }
        ReportStrayRecord(count - remaining, ex);
        if (ex.result == Reply::Bad) ReportDamaged(count - remaining, ex);
        DecodeRecordFrame(rx, ex.count, &record);
        file_ok = WriteRecordLine(f, record) && file_ok;
        Send(port, tx, BuildContinueFrame(tx));
        ConsolePrintf(".");
    }
    ConsolePrintf("\nПрочитано из прибора %u записей\n", count);
    file_ok = CloseFile(f, p.file) && file_ok;
    if (!file_ok) return EXIT_FILE;
    if (Bad_KC) return EXIT_BAD_FRAMES;
    return Stray_Replies ? EXIT_STRAY_BYTES : EXIT_OK;
}

int WriteSession(TTY& port, const RunParams& p) {
    FILE* f = std::fopen(p.file, "rb");
    if (!f) {
        ConsolePrintf(FILE_MESSAGE, p.file);
        ConsolePause();
        return EXIT_FILE;
    }
    ConsolePrintf("\nПишу записи в прибор. Записей: %u , начиная с номера: %u.\n",
                  static_cast<unsigned>(p.count), static_cast<unsigned>(p.num));
    static char line[CATLINE_MAX];
    static SendLine values;
    unsigned remaining = static_cast<unsigned>(p.count), sent = 0, skipped = 0;
    unsigned line_no = 1;
    long n = ReadLine(f, line, sizeof line);   // the header
    while (remaining != 0 && (n = ReadLine(f, line, sizeof line)) != -1) {
        ++line_no;
        if (n == -2) {
            ConsolePrintf("\nСтрока %u длиннее %zu символов - не передана\n", line_no,
                          CATLINE_MAX - 1);
            ++skipped;
            continue;
        }
        if (!ParseSendLine(line, &values)) {
            if (IsBlankLine(line) && OnlyBlanksFollow(f)) break;
            ConsolePrintf("\nСтрока %u: меньше девяти полей - не передана\n", line_no);
            ++skipped;
            continue;
        }
        size_t len = BuildWriteFrame(tx, p.num - 1 + static_cast<int32_t>(sent),
                                     values.record, values.metal_index);
        Exchange ex = WriteAndRead(port, tx, len, rx);
        if (ex.result == Reply::NoAnswer) {
            std::fclose(f);
            PrintNoAnswer();
            return EXIT_NO_ANSWER;
        }
        ReportStrayRecord(static_cast<unsigned>(p.count) - remaining, ex);
        if (ex.result == Reply::Bad) ReportDamaged(static_cast<unsigned>(p.count) - remaining, ex);
        ConsolePrintf(".");
        --remaining;
        ++sent;
    }
    ConsolePrintf("\nЗаписано в прибор %u записей\n", sent);
    std::fclose(f);
    if (Bad_KC) return EXIT_BAD_FRAMES;
    if (skipped) return EXIT_SKIPPED_LINES;
    return Stray_Replies ? EXIT_STRAY_BYTES : EXIT_OK;
}

int RunTool(int argc, const char* const* argv) {
    ConsoleSetup();
    TTY_QueueSize = TTY_QUEUE_CLI;
    const Clock start = Now();
    ConsolePrintf("Коммуникационная программа для связи прибора VISTEMAR и PC\n"
                  "версия 1.1 (12.01.2018)\n\n");
    static RunParams p;
    ArgsResult args = ParseArgs(argc, argv, &p);
    switch (args.action) {
    case ArgsAction::NoArgv:
        ConsolePrintf("Ошибка передачи параметров в программу\n");
        return EXIT_BAD_ARGS;
    case ArgsAction::Usage:
        PrintUsage();
        ConsolePause();
        return EXIT_OK;
    case ArgsAction::TooMany:
        ConsolePrintf("Слишком много параметров\n\n");
        return EXIT_OK;
    case ArgsAction::Refused:
        ConsolePrintf("%s\n", args.why);
        return EXIT_BAD_ARGS;
    case ArgsAction::Run:
        break;
    }
    char mode[2] = {p.mode, 0};
    ConsolePrintf("СОМ: %s  Режим: %s  С записи: %d  Записей: %d  Файл: %s\n", p.port,
                  mode, p.num, p.count, p.file);
    int status;
    try {
        Port.Connect(p.device, 115200);
        status = Identify(Port);
        if (status == EXIT_HANDSHAKE) return status;
        if (status == EXIT_OK)
            status = p.mode == 'W' ? WriteSession(Port, p) : ReadSession(Port, p);
    } catch (const TTYException& e) {
        char text[512];
        std::snprintf(text, sizeof text, "Порт %s: %s (%s)\n", p.device, e.reason, e.op);
        ConsoleError(text);
        return EXIT_PORT;
    }
    const Clock end = Now();
    ConsolePrintf("Время начала работы %02u:%02u:%02u\n", start.h, start.m, start.s);
    ConsolePrintf("Время завершения    %02u:%02u:%02u\n", end.h, end.m, end.s);
    Port.Disconnect();
    ConsolePause();
    return status;
}
