#!/usr/bin/env python3
"""Checks that the documents list Vist_COM's exit statuses as the code has them.

How this works: the statuses are read from the table EXIT_STATUSES of
cli/exit_status.h (each row's ExitStatus name, its number from the enum
there, its Russian meaning).  Then each document's list is read:
  docs/files-and-statuses.md   the table rows "| N | ..."
  packaging/man/Vist_COM.1     the ".B N" items of the EXIT STATUS section
  docs/windows-readme-ru.txt   the lines "    N   meaning" after
                               "Код завершения (errorlevel):", up to a blank line
  docs/guide/index.html        the rows with id "status-N"
Each must list exactly the table's numbers; in the Russian notes each
status's line must start with its meaning as the table gives it.  The
statuses of a stopped run (128 + the stop request's number) are not in the
table and are passed over here.  Prints each fault and exits 1 when there is
any.

  check-statuses.py [REPOSITORY_ROOT]
"""
import os
import re
import sys

from faults import report as faults_report

STOPPED = 128   # statuses from here on are a stop request's


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def table(root):
    text = read(root, "cli/exit_status.h")
    enum = re.search(r"enum ExitStatus[^{]*\{(.*?)\};", text, re.S).group(1)
    numbers = {name: int(value) for name, value in re.findall(r"(EXIT_\w+)\s*=\s*(\d+)", enum)}
    rows = re.search(r"EXIT_STATUSES\[\]\s*=\s*\{(.*?)\n\};", text, re.S).group(1)
    return {numbers[name]: meaning for name, meaning in re.findall(r'\{(EXIT_\w+),\s*\w+,\s*"([^"]*)"\}', rows)}


def files_and_statuses(root):
    return {int(n): None for n in re.findall(r"^\| (\d+) \|", read(root, "docs/files-and-statuses.md"), re.M)}


def manual(root):
    text = read(root, "packaging/man/Vist_COM.1")
    section = re.search(r"^\.SH EXIT STATUS\n(.*?)^\.SH ", text, re.S | re.M).group(1)
    return {int(n): None for n in re.findall(r"^\.TP\n\.B (\d+)$", section, re.M)}


def notes(root):
    text = read(root, "docs/windows-readme-ru.txt")
    section = text.split("Код завершения (errorlevel):\n", 1)[1].split("\n\n", 1)[0]
    return {int(n): meaning for n, meaning in re.findall(r"^ +(\d+) {2,}(.*)$", section, re.M)}


def guide(root):
    return {int(n): None for n in re.findall(r'id="status-(\d+)"', read(root, "docs/guide/index.html"))}


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    statuses = table(root)
    expected = sorted(statuses)
    faults = []
    documents = (("docs/files-and-statuses.md", files_and_statuses), ("packaging/man/Vist_COM.1", manual),
                 ("docs/windows-readme-ru.txt", notes), ("docs/guide/index.html", guide))
    for path, reader in documents:
        listed = {n: m for n, m in reader(root).items() if n < STOPPED}
        if sorted(listed) != expected:
            faults.append(f"{path} lists statuses {sorted(listed)}, cli/exit_status.h has {expected}")
        for n, said in listed.items():
            if said is not None and n in statuses and not said.startswith(statuses[n]):
                faults.append(f"{path}: status {n} is «{said}», cli/exit_status.h says «{statuses[n]}»")
    return faults_report(faults, "the lists of exit statuses", f"{len(expected)} statuses in {len(documents)} documents")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
