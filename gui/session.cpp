// The session's state, and its one way to end.
#include "session.h"

#include "widgets.h"

TTY Port;
uint8_t SendBuffer[TTY_READ_SIZE];
uint8_t ReceiveBuffer[TTY_READ_SIZE];
DeviceIdentity Identity = {0, 0, 0};
bool Identified = false;
std::string ChosenPort;
std::string PortLabel;
std::vector<PortInfo> PortList;

const char NO_IDENTITY[] = " зав.№ 000000  версия 0.000";

// Leaves ChosenPort, PortLabel and Identity as they are: ReportPortProblem calls this first and
// still puts PortLabel in its log text. Both fields must already exist when it runs.
void EndSession() {
    Port.Disconnect();
    Identified = false;
    PortField->value("");
    IdentityField->value(NO_IDENTITY);
}

void ResetSession() {
    EndSession();
    Identity = {0, 0, 0};
    ChosenPort.clear();
    PortLabel.clear();
    PortList.clear();
}
