// Finding the instrument, identifying it, and ending the session.
//
// How this works: "Поиск..." picks a port (automatically or by the number
// set on "Настройки"), opens it and identifies the instrument; "Конец
// связи" closes it.  When the port cannot be had or fails, it is closed,
// the two session fields are cleared as "Конец связи" clears them, the box
// tells the user what to do in the window's own terms, and the log keeps
// the technical detail (device path, the system's reason).
#include <cstdio>
#include <cstring>

#include "callbacks.h"
#include "catalogue/record.h"
#include "devlink/discovery.h"
#include "devlink/portfault.h"
#include "devlink/portname.h"
#include "devlink/trace.h"
#include "field_text.h"
#include "reports.h"
#include "session.h"
#include "settings.h"
#include "widgets.h"
#include "worklog.h"

namespace {

// The tables of one search: at most this many ports are held; every port
// is still logged and counted.
constexpr int TABLE_SIZE = 20;
constexpr size_t NAME_SIZE_MAX = 250;

const char HELP_TEXT[] = "Включите прибор\nПерейдите в режим \"Связь с ПЭВМ\"";
// What to do when the instrument is, or seems to be, still in an earlier
// transfer.
const char WAIT_AND_REPEAT[] = "Подождите, пока он закончит\n(или выключите и включите прибор),\n"
                               "и повторите \"Поиск...\"\n";
const char STILL_SENDING[] = "Похоже, прибор еще передает данные прошлого сеанса.\n";

// What the last handshake met.
HandshakeSteps LastHandshake;

// Tells a failed handshake: a busy line in plain words; a reply missing or
// damaged as the result code; a reply that is not the one asked for as the
// code with what it seems to mean.
void ReportHandshakeFailed(int result) {
    if (result == HANDSHAKE_BUSY) {
        Report("ОШИБКА", Format("Прибор еще передает данные:\nлиния не освободилась за %d мс.\n%s",
                                TTY_SETTLE_LIMIT_MS, WAIT_AND_REPEAT));
        return;
    }
    const Exchange& failed = LastHandshake.steps[result - 1];
    std::string text = Format("COM_Handeshake(): return (%d)\n", result);
    const char* step = result == 1 ? "Ответ на открывающий кадр" : "Ответ с номером прибора";
    if (failed.result == Reply::Unexpected)
        text += Format("%s не тот, что ожидался:\nполучено %u байт.\n%s%s", step,
                       static_cast<unsigned>(failed.count), STILL_SENDING, WAIT_AND_REPEAT);
    if (failed.result == Reply::Cut)
        text += Format("%s пришел не целиком:\nполучено %u байт, затем линия молчала %d мс.\n"
                       "Проверьте кабель и USB-разъем\nи повторите \"Поиск...\"\n",
                       step, static_cast<unsigned>(failed.count), TTY_STALL_LIMIT_MS);
    Report("ОШИБКА", text);
}

// The port number cannot be turned into a device: none chosen, or no port
// with that number.
void ReportNoSuchPort(int n, const char* detail) {
    if (n == 0)
        ReportPortProblem("Номер COM-порта не выбран.\nВыберите номер на вкладке \"Настройки\"\n"
                          "и повторите \"Поиск...\"", detail);
    else
        ReportPortProblem(ChosenPort + " - такого порта нет.\nПодключите прибор или выберите другой\n"
                          "номер на вкладке \"Настройки\" и повторите \"Поиск...\"", detail);
}

struct SearchTables {
    int32_t int_COM[TABLE_SIZE];
    char deviceName[TABLE_SIZE][NAME_SIZE_MAX];
    int count;
    void Put(const PortInfo& p) {
        if (count < TABLE_SIZE) {
            int_COM[count] = p.number;
            CopyText(deviceName[count], NAME_SIZE_MAX, p.name.c_str());
        }
    }
};

void ShowIdentity(const DeviceIdentity& id) {
    char text[64];
    std::snprintf(text, sizeof text, " зав.№ %06u  версия %u.%03u", id.serial, id.fw_major,
                  id.fw_minor);
    IdentityField->value(text);
}

// Lists every port; returns the number of ports.
int LogAllPorts(SearchTables* t) {
    LogEntry("Полный список последовательных портов", "");
    t->count = 0;
    for (const PortInfo& p : PortList) {
        t->Put(p);
        LogAppendf("COM%u:   <%s>\n", static_cast<unsigned>(p.number), ToUTF8(p.name.c_str()).c_str());
        ++t->count;
    }
    return t->count;
}

// Keeps the instruments (descriptions with "CP210x"); returns their number.
int FindInstruments(SearchTables* t) {
    t->count = 0;
    for (const PortInfo& p : PortList) {
        t->Put(p);
        if (p.name.find("CP210x") == std::string::npos) continue;
        std::string line = "COM" + std::to_string(p.number) + ":   <" + ToUTF8(p.name.c_str()) + ">";
        PortField->value(line.c_str());
        LogAppendf("%s\n", line.c_str());
        ++t->count;
    }
    return t->count;
}

// Chooses the port automatically.  Returns its number, or -1 (reported).
int AutomaticPort() {
    static SearchTables t;
    PortList = DiscoverPorts();
    int ports = LogAllPorts(&t);
    LogAppendf("Общее количество последовательных портов = %d\n", ports);
    LogEntry("Cписок обнаруженных приборов", "");
    int found = FindInstruments(&t);
    LogAppendf("Общее количество обнаруженных приборов = %d\n", found);
    if (found == 0) {
        Report("ОШИБКА", "НЕ обнаружено подключенных приборов\nПодключите прибор",
               "НЕ обнаружено подключенных приборов\nПодключите прибор\n");
        return -1;
    }
    if (found > 1) {
        Report("ОШИБКА", Format("Обнаружено приборов: %d\nПодключите только ОДИН прибор", found),
               Format("Обнаружено приборов: %d. Подключите только ОДИН прибор\n", found));
        return -1;
    }
    int n = t.int_COM[0];
    LogEntry(Format("Есть прибор! На COM%d обнаружен прибор", n).c_str(), "");
    Report("ПОМОЩЬ", HELP_TEXT, "Включите прибор и перейдите в режим \"Связь с ПЭВМ\"\n");
    return n;
}

// The port the user set by hand.
int ManualPort() {
    int n = static_cast<int>(ManualPortNumber);
    LogEntry("Выбран ручной метод определения номера COM-порта", "");
    Report("ПОМОЩЬ", HELP_TEXT, std::string(HELP_TEXT) + "\n");
    char line[96];
    std::snprintf(line, sizeof line, "COM%u:   <%s>", static_cast<unsigned>(n),
                  "Выбран ручным методом определения номера");
    PortField->value(line);
    return n;
}

// Opens COMn and identifies the instrument.  Port failures are reported.
void ConnectAndIdentify(int n) {
    char path[256];
    char why[256];
    ChosenPort = "COM" + std::to_string(n);
    PortLabel = ChosenPort;
    if (!ComDevicePath(n, path, sizeof path, why, sizeof why)) {
        ReportNoSuchPort(n, why);
        return;
    }
    if (std::strcmp(path + (path[0] == '\\' ? 4 : 0), PortLabel.c_str()) != 0)
        PortLabel += std::string(" (") + path + ")";
    Identified = false;
    try {
        Port.Connect(path, 115200, TTY_QUEUE_GUI);
        if (*TraceOpenFault()) LogEntry("ИНФОРМАЦИЯ", std::string(TraceOpenFault()) + "\n");
        int result = COM_Handeshake();
        if (result != 0) {
            ReportHandshakeFailed(result);
            return;
        }
        const DeviceIdentity& id = Identity;
        Report("ИНФОРМАЦИЯ", Format("Установлена связь с прибором\nVistemar № %05u\n"
                                    "Версия прошивки %u.%03u\n\n",
                                    id.serial, id.fw_major, id.fw_minor));
        ShowIdentity(id);
    } catch (const TTYException& e) {
        if (e.open_fault != PortOpenFault::NoFault)
            ReportPortProblem(PortOpenAdvice(e, ChosenPort.c_str(), path) +
                                  "\nЗатем повторите \"Поиск...\"",
                              e.reason);
        else
            ReportPortFailure(e.reason);
    }
}

}  // namespace

int COM_Handeshake() {
    DeviceIdentity id;
    int result = Handshake(Port, SendBuffer, ReceiveBuffer, &id, &LastHandshake);
    const HandshakeSteps& hs = LastHandshake;
    if (hs.settle.discarded > 0)
        LogAppendf("\nОтброшено байт, оставшихся на линии от прошлого сеанса: %d\n", hs.settle.discarded);
    if (result != HANDSHAKE_BUSY) LogStray("Ответ на открывающий кадр", hs.steps[0]);
    if (result == 0 || result == 2) LogStray("Ответ с номером прибора", hs.steps[1]);
    Identified = result == 0;
    if (result == 0) Identity = id;
    return result;
}

void COM_Search(Fl_Widget*, void*) {
    const char* mode = PortModeChoice->value();
    int n = mode && std::strcmp(mode, MANUAL_MODE) == 0 ? ManualPort() : AutomaticPort();
    if (n >= 0) ConnectAndIdentify(n);
}

void COM_EndSession(Fl_Widget*, void*) { EndSession(); }

void ResetConnect() { LastHandshake = HandshakeSteps{}; }
