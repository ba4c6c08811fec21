// The session with the instrument: the one serial port, its buffers and
// what the instrument said of itself.
//
// How this works: "Поиск..." (connect.cpp) opens Port and identifies the
// instrument; receive and send use the port only while Identified holds.
// A session ends in one way, EndSession, whether the user ends it or a
// port failure does: the port closed, the identification dropped and the
// two session fields cleared.  The state lives for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devlink/discovery.h"
#include "devlink/exchange.h"
#include "devlink/tty.h"

extern TTY Port;
extern uint8_t SendBuffer[TTY_READ_SIZE];
extern uint8_t ReceiveBuffer[TTY_READ_SIZE];
extern DeviceIdentity Identity;        // zero until an instrument answers
// True when the instrument on the open port was identified since the port
// was opened; receive and send need it.
extern bool Identified;
extern std::string ChosenPort;         // "COM5": the port last chosen, as the user knows it
extern std::string PortLabel;          // "COM5 (/dev/ttyUSB0)": the same with its device
extern std::vector<PortInfo> PortList; // the serial ports the last discovery found

// What the identity field shows until an instrument has identified itself.
extern const char NO_IDENTITY[];

// Closes the port, drops the identification and clears the port and
// identity fields.
void EndSession();
// The session as at start: ended, no identity, no port chosen and no
// ports discovered.
void ResetSession();
