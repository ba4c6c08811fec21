// Who holds a port, on Windows: the system does not say which program has
// a COM port open (no handle of another process can be seen without rights
// a user lacks), so no holder is named and no hint is given.
#include "portfault.h"

std::vector<PortHolder> FindPortHolders(const char*) { return {}; }

std::string PortBusyHint() { return ""; }
