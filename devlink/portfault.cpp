// The words for a port that cannot be opened, shared by both programs.
#include "portfault.h"

#include <cstring>

const char PORT_UDEV_RULE[] = "/usr/lib/udev/rules.d/70-vistemar.rules";

namespace {

// The program that opens every new USB serial port to ask it for a modem.
const char MODEM_MANAGER[] = "ModemManager";

// "a (pid 1), b (pid 2)", at most `shown` of them, then ", ...".
std::string HolderList(const std::vector<PortHolder>& holders, size_t shown) {
    std::string out;
    for (size_t i = 0; i < holders.size() && i < shown; ++i) {
        if (i) out += ", ";
        out += holders[i].program + " (pid " + std::to_string(holders[i].pid) + ")";
    }
    if (holders.size() > shown) out += ", ...";
    return out;
}

bool HeldByModemManager(const std::vector<PortHolder>& holders) {
    for (const PortHolder& h : holders)
        if (h.program == MODEM_MANAGER) return true;
    return false;
}

std::string BusyAdvice(const std::string& name, const std::vector<PortHolder>& holders) {
    if (holders.empty()) {
        std::string out = "Порт " + name + " занят другой программой.\nЗакройте её";
        const std::string hint = PortBusyHint();
        if (!hint.empty()) out += "\n" + hint;
        return out;
    }
    std::string out = "Порт " + name + " занят другой программой: " + HolderList(holders, 4) +
                      (holders.size() == 1 ? ".\nЗакройте её" : ".\nЗакройте их");
    if (HeldByModemManager(holders))
        out += std::string("\nModemManager не тронет прибор с правилом udev\n") + PORT_UDEV_RULE +
               " (пакет vistemar; затем переподключите прибор)\nили после sudo systemctl stop "
               "ModemManager";
    return out;
}

}  // namespace

std::string PortDisplayName(const char* port, const char* device) {
    const bool windows_path = std::strncmp(device, "\\\\.\\", 4) == 0;
    if (std::strcmp(windows_path ? device + 4 : device, port) == 0) return port;
    return std::string(port) + " (" + device + ")";
}

std::string PortOpenAdvice(PortOpenFault fault, const char* port, const char* device,
                           const std::vector<PortHolder>& holders) {
    const std::string name = PortDisplayName(port, device);
    switch (fault) {
    case PortOpenFault::None:
        return "";
    case PortOpenFault::Missing:
        return "Порт " + name + " не найден: прибор не подключён.\n"
               "Подключите кабель прибора к компьютеру";
    case PortOpenFault::Denied:
        return "Нет доступа к порту " + name + ": у пользователя нет прав на это устройство.\n"
               "Добавьте пользователя в группу dialout (sudo usermod -aG dialout ИМЯ;\n"
               "действует после нового входа в систему) или установите пакет vistemar\n"
               "с правилом udev " + PORT_UDEV_RULE + ",\n"
               "которое открывает мост CP210x вошедшему пользователю";
    case PortOpenFault::Busy:
        return BusyAdvice(name, holders);
    case PortOpenFault::Other:
        break;
    }
    return "Порт " + name + " не открывается";
}

std::string PortOpenAdvice(const TTYException& e, const char* port, const char* device) {
    if (e.open_fault == PortOpenFault::None) return "";
    std::vector<PortHolder> holders;
    if (e.open_fault == PortOpenFault::Busy) holders = FindPortHolders(device);
    return PortOpenAdvice(e.open_fault, port, device, holders);
}
