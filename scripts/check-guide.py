#!/usr/bin/env python3
"""Checks the user's guide (docs/guide/index.html).

How this works: the page is read with the standard HTML parser.
  1. Links and pictures: every href and src names a file that exists
     beside the page (and, with '#', an id of the page it names); none
     leads off the machine (http:, https:, //host), since the guide must
     open without a network.
  2. Messages: each <span class="msg"> is a text the programs print.  Its
     parts between <var> elements (what the program fills in) are looked
     for among the string literals of the programs' sources (adjacent
     literals joined, C escapes read), so a message reworded in the code
     fails here until the guide follows.
The rows with id "status-N" are checked against the exit statuses of the
code by check-statuses.py, with the other documents that list them.
Prints each fault and exits 1 when there is any.

  check-guide.py [REPOSITORY_ROOT]            both checks
  check-guide.py --links GUIDE_FOLDER         only the first (an installed copy)
"""
import html.parser
import os
import re
import sys

from faults import report as faults_report

SOURCE_FOLDERS = ("cli", "gui", "devlink", "catalogue", "text", "tools")


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = set()
        self.targets = []          # (line, attribute value)
        self.messages = []         # (line, [literal parts])
        self._msg_depth = 0
        self._in_var = 0
        self._parts = None
        self._line = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        for name in ("href", "src"):
            if name in a:
                self.targets.append((self.getpos()[0], a[name]))
        if self._parts is not None:
            self._msg_depth += 1
            if tag == "var":
                self._in_var += 1
                self._parts.append("")
        elif tag == "span" and "msg" in a.get("class", "").split():
            self._parts = [""]
            self._msg_depth = 1
            self._line = self.getpos()[0]

    def handle_endtag(self, tag):
        if self._parts is None:
            return
        self._msg_depth -= 1
        if tag == "var":
            self._in_var -= 1
        if self._msg_depth == 0:
            self.messages.append((self._line, [p.strip() for p in self._parts if p.strip()]))
            self._parts = None

    def handle_data(self, data):
        if self._parts is not None and not self._in_var:
            self._parts[-1] += data


def read_page(folder):
    page = Page()
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        page.feed(f.read())
    return page


def check_links(folder, page, faults):
    for line, target in page.targets:
        if re.match(r"^([a-z]+:|//)", target) and not target.startswith("#"):
            faults.append(f"index.html:{line}: {target} leads off the machine")
            continue
        file, _, anchor = target.partition("#")
        if file and not os.path.isfile(os.path.join(folder, file)):
            faults.append(f"index.html:{line}: no file {file}")
        elif anchor and file in ("", "index.html") and anchor not in page.ids:
            faults.append(f"index.html:{line}: no id #{anchor}")


def source_texts(root):
    literal = r'"((?:[^"\\\n]|\\.)*)"'
    texts = []
    for folder in SOURCE_FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                    code = f.read()
                for run in re.finditer(literal + r"(?:\s*" + literal + r")*", code):
                    joined = "".join(re.findall(literal, run.group(0)))
                    texts.append(joined.replace('\\"', '"').replace("\\n", "\n").replace("\\t", "\t"))
    return "\n".join(texts)


def check_messages(root, page, faults):
    sources = source_texts(root)
    for line, parts in page.messages:
        if not parts:
            faults.append(f"index.html:{line}: an empty message")
        for part in parts:
            if part not in sources:
                faults.append(f"index.html:{line}: the programs print no text «{part}»")


def main(argv):
    faults = []
    if len(argv) == 3 and argv[1] == "--links":
        folder = argv[2]
        page = read_page(folder)
        check_links(folder, page, faults)
        checked = f"{len(page.targets)} links"
    else:
        root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
        folder = os.path.join(root, "docs/guide")
        page = read_page(folder)
        check_links(folder, page, faults)
        check_messages(root, page, faults)
        checked = f"{len(page.targets)} links, {len(page.messages)} messages"
    return faults_report(faults, "the guide", f"{checked} checked")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
