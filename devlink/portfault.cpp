// The words for a port that cannot be opened, shared by both programs.
#include "portfault.h"

#include <cstring>

namespace {

// "a (pid 1), b (pid 2)", at most `shown` of them, then ", ...".
std::string HolderList(const std::vector<PortHolder>& holders, size_t shown) {
    std::string out;
    // The separator goes before every entry but the first. With five holders and a limit of 4,
    // four are named and ", ..." follows.
    for (size_t i = 0; i < holders.size() && i < shown; ++i) {
        if (i) out += ", ";
        out += holders[i].program + " (pid " + std::to_string(holders[i].pid) + ")";
    }
    if (holders.size() > shown) out += ", ...";
    return out;
}

// Appends the platform's `hint` on a line of its own.
std::string WithHint(std::string words, const std::string& hint) {
    return hint.empty() ? words : words + "\n" + hint;
}

// The closing advice is singular for one holder and also for none, where a single unnamed program
// is assumed; two or more get the plural.
std::string BusyAdvice(const std::string& name, const std::vector<PortHolder>& holders) {
    std::string words = "Порт " + name + " занят другой программой";
    if (holders.empty())
        words += ".\nЗакройте её";
    else
        words += ": " + HolderList(holders, 4) + (holders.size() == 1 ? ".\nЗакройте её" : ".\nЗакройте их");
    return WithHint(words, PortBusyHint(holders));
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
    case PortOpenFault::NoFault:
        return "";
    case PortOpenFault::Missing:
        return "Порт " + name + " не найден: прибор не подключён.\n"
               "Подключите кабель прибора к компьютеру";
    case PortOpenFault::Denied:
        return WithHint("Нет доступа к порту " + name + ": у пользователя нет прав на это устройство.",
                        PortAccessHint());
    case PortOpenFault::Busy:
        return BusyAdvice(name, holders);
    case PortOpenFault::Other:
        // Leaves the switch for the general sentence below, which a fault value outside the listed
        // cases would reach too.
        break;
    }
    return "Порт " + name + " не открывается";
}

std::string PortOpenAdvice(const TTYException& e, const char* port, const char* device) {
    // An exception that is not a failure to open ends here, before any holder lookup.
    if (e.open_fault == PortOpenFault::NoFault) return "";
    std::vector<PortHolder> holders;
    // Holders matter only to the busy wording, so other faults skip the lookup, which on Linux
    // walks /proc, and pass an empty list.
    if (e.open_fault == PortOpenFault::Busy) holders = FindPortHolders(device);
    return PortOpenAdvice(e.open_fault, port, device, holders);
}
