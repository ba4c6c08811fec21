#!/usr/bin/python3
"""Opens a catalogue file in the spreadsheet program, headless, and saves it
in the shapes a technician's spreadsheet saves it in.

How this works: one run of the office program, in a profile folder of its
own whose locale is Russian (so numbers are saved with a decimal comma, as
a Russian desktop saves them), is driven over its UNO pipe.  The file is
opened as tab-separated CP1251 text with the numbers read as numbers (their
decimal point taken as such) and the text columns (name, metal, item labels)
kept as text, as a technician would open it; it is then saved four times:

  tab.txt        text, tab-separated, CP1251
  semicolon.csv  CSV, semicolons, CP1251 (the Russian locale's CSV)
  utf16.txt      Unicode text: UTF-16 with its byte-order mark, tabs
  utf8.csv       CSV, semicolons, UTF-8 without a byte-order mark (the
                 office program's UTF-8 default)

Then the name of the second record is typed on two lines, as Alt+Enter
types it ("ВВГ", a line break, "3x1,5"), and the sheet is saved once more:

  multiline.txt  text, tab-separated, CP1251

Usage: spreadsheet_save.py SOURCE OUTDIR PROFILE_DIR
"""
import os
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

FILTER = "Text - txt - csv (StarCalc)"
CP1251 = "34"      # the office's code for Windows-1251
UTF16 = "65535"    # "Unicode": UTF-16 with a byte-order mark
UTF8 = "76"
ENGLISH_US = "1033"

# Columns (1-based) kept as text on opening: the name, the metal and the
# hundred item labels (whose titles "000".."099" must stay as written).
TEXT_COLUMNS = [1, 8] + [11 + 2 * k for k in range(100)]


def props(**values):
    out = []
    for name, value in values.items():
        p = PropertyValue()
        p.Name = name
        p.Value = value
        out.append(p)
    return tuple(out)


def write_profile(profile):
    """A profile whose locale is Russian; the rest as a first start leaves it."""
    user = os.path.join(profile, "user")
    os.makedirs(user, exist_ok=True)
    with open(os.path.join(user, "registrymodifications.xcu"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
                '<item oor:path="/org.openoffice.Setup/L10N">'
                '<prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>ru-RU</value></prop></item>\n'
                '</oor:items>\n')


def store(doc, outdir, name, separator, charset):
    """Saves `doc` as text under `name` with `separator` and `charset`."""
    # Separator, quote, character set, first line, no column formats,
    # the locale's language, quote only where needed, numbers as shown.
    options = ",".join([separator, "34", charset, "1", "", "0", "false", "true", "true"])
    target = uno.systemPathToFileUrl(os.path.join(outdir, name))
    doc.storeToURL(target, props(FilterName=FILTER, FilterOptions=options, Overwrite=True))


def connect(pipe, office):
    ctx = uno.getComponentContext()
    resolver = ctx.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", ctx)
    deadline = time.monotonic() + 120
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except NoConnectException:
            if office.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("spreadsheet_save: the office program did not start")
            time.sleep(0.1)


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    source, outdir, profile = (os.path.abspath(a) for a in sys.argv[1:])
    write_profile(profile)
    pipe = "vist_sheet_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo",
                               "--nodefault", "--nolockcheck",
                               "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                               "--accept=pipe,name=%s;urp;" % pipe])
    try:
        remote = connect(pipe, office)
        desktop = remote.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", remote)
        formats = "/".join("%d/2" % c for c in TEXT_COLUMNS)
        opening = ",".join(["9", "34", CP1251, "1", formats, ENGLISH_US, "false", "false"])
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
                                           props(FilterName=FILTER, FilterOptions=opening, Hidden=True))
        if doc is None:
            raise SystemExit("spreadsheet_save: %s could not be opened" % source)
        shapes = [("tab.txt", "9", CP1251), ("semicolon.csv", "59", CP1251), ("utf16.txt", "9", UTF16),
                  ("utf8.csv", "59", UTF8)]
        for name, separator, charset in shapes:
            store(doc, outdir, name, separator, charset)
        doc.getSheets().getByIndex(0).getCellByPosition(0, 2).setString("ВВГ\n3x1,5")
        store(doc, outdir, "multiline.txt", "9", CP1251)
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:   # the bridge goes down with the office program
            pass
    finally:
        try:
            office.wait(timeout=60)
        except subprocess.TimeoutExpired:
            office.kill()
            office.wait()


if __name__ == "__main__":
    main()
