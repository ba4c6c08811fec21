"""How the project's Python checks end: each fault on standard error and
status 1 when there is any, else one "ok" line and status 0."""
import sys


def report(faults, where, checked):
    """Prints `faults` ("FAIL: N faults in <where>") or "ok: <checked>";
    returns the exit status."""
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"FAIL: {len(faults)} faults in {where}", file=sys.stderr)
        return 1
    print(f"ok: {checked}")
    return 0
