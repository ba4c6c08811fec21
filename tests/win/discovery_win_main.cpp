// Checks DiscoverPorts on a Windows machine (or under Wine) and prints what
// it found.
//
// How this works: DiscoverPorts runs twice, and the second run must list
// exactly what the first did.  Every entry of the second run is printed as
// "COMn:   <description>".  The exit code is 0 when every check
// passes and 1 otherwise; a failed check is reported on stderr.
#include <cstdio>
#include <vector>

#include "devlink/discovery.h"

namespace {

bool SameEntries(const std::vector<PortInfo>& a, const std::vector<PortInfo>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].number != b[i].number || a[i].name != b[i].name) return false;
    return true;
}

// Reports a failed check.  Returns 1 for the failure count.
int Fail(const char* what, size_t first, size_t second) {
    std::fprintf(stderr, "FAIL: %s (first run %zu entries, second run %zu)\n", what, first,
                 second);
    return 1;
}

}  // namespace

int main() {
    const std::vector<PortInfo> first = DiscoverPorts();
    const std::vector<PortInfo> second = DiscoverPorts();

    int failures = 0;
    if (second.size() != first.size())
        failures += Fail("the second run listed a different number of ports", first.size(),
                         second.size());
    else if (!SameEntries(first, second))
        failures += Fail("the second run listed different ports", first.size(), second.size());

    for (const PortInfo& p : second) std::printf("COM%d:   <%s>\n", p.number, p.name.c_str());
    std::printf("%zu port(s); %s\n", second.size(), failures == 0 ? "checks passed" : "checks FAILED");
    return failures == 0 ? 0 : 1;
}
