// A port that cannot be opened, on Windows.  The system does not say which
// program has a COM port open (the handles of other processes cannot be
// seen without rights a user lacks), so no holder is named.  A port that
// another program holds is refused as "access denied" (tty_win.cpp reads
// that as busy); a user's rights never keep a COM port from him, so there
// is no access advice either.
#include "portfault.h"

std::vector<PortHolder> FindPortHolders(const char*) { return {}; }

std::string PortBusyHint(const std::vector<PortHolder>&) { return ""; }

std::string PortAccessHint() { return ""; }
