# SPDX-License-Identifier: MIT
# The vobject side of peers_accept_e2e.sh: every .vcf file of a vdir read as
# python's vobject reads it (khard and Radicale read cards through it too),
# which must give exactly one vCard with an FN and a UID.
#
#   /usr/bin/python3 peers_accept_vobject.py VDIR [--forged FIXTURE RECORDS.csv]
#
# With --forged, for a fixture whose values carry U+2028, U+2029 or U+0085
# followed by text that looks like a property: no file may carry those
# characters, and neither as vobject reads it nor as a reader that ends
# lines at them (str.splitlines, many editors and scripts) may a card have
# a UID other than its own (the one its file is named after), a UID the
# fixture names after such a character, or a TEL that is not the whole of a
# field of RECORDS.csv (kivoran export).
#
# Prints "LABEL<tab>file<tab>name" for every file and
# "REFUSED<tab>file<tab>peer<tab>what it said" for every fault (the peer is
# vobject, or kivoran for a file that carries those characters); exits 0.
import csv
import quopri
import re
import sys
import urllib.parse
from pathlib import Path

import vobject

SEPARATORS = {"\u2028": "U+2028", "\u2029": "U+2029", "\u0085": "U+0085"}
SEPARATOR_CLASS = "[\u2028\u2029\u0085]"


def shown(text):
    for char, name in SEPARATORS.items():
        text = text.replace(char, "<" + name + ">")
    return "".join(c if c.isprintable() else "\\x%02x" % ord(c) if ord(c) < 256 else c for c in text)


def spaced(text):
    return " ".join(text.split())


def in_field(tel, fields):
    """Whether a TEL is the whole of a field: as it is, or as a tel: URI
    of a field that is a phone number of the same digits."""
    tel = spaced(tel)
    digits = re.sub(r"\D", "", tel)
    return tel in fields or bool(digits and any(
        re.fullmatch(r"[\d\s+().-]+", field) and digits == re.sub(r"\D", "", field) for field in fields))


def label(text, cards):
    """The card's name for the report: its FN, else N, ORG or EMAIL, taken
    from the raw lines where vobject cannot read the card."""
    if cards and "fn" in cards[0].contents:
        return cards[0].fn.value
    unfolded = re.sub(r"\r?\n[ \t]", "", text)
    unfolded = re.sub(r"=\r?\n", "", unfolded)
    for name in ("FN", "N", "ORG", "EMAIL"):
        match = re.search(r"^(?:[\w-]+\.)?" + name + r"([;:][^\r\n]*)\r?$", unfolded, re.M | re.I)
        if not match:
            continue
        params, _, value = match.group(1).partition(":")
        if "QUOTED-PRINTABLE" in params.upper():
            charset = re.search(r"CHARSET=([\w-]+)", params, re.I)
            try:
                value = quopri.decodestring(value.encode("latin-1", "replace")).decode(
                    charset.group(1) if charset else "utf-8", "replace")
            except LookupError:
                pass
        if name == "N":
            parts = value.split(";")
            value = " ".join(p for p in parts[1:2] + parts[:1] if p)
        return value if name == "FN" else "%s (%s)" % (value, name)
    return "(no FN, N, ORG or EMAIL)"


def read(text):
    return list(vobject.readComponents(text))


def main():
    vdir = Path(sys.argv[1])
    forged = None
    if len(sys.argv) == 5 and sys.argv[2] == "--forged":
        fixture = Path(sys.argv[3]).read_bytes().decode("utf-8", "replace")
        with open(sys.argv[4], newline="", encoding="utf-8", errors="replace") as records:
            fields = {spaced(value) for row in list(csv.reader(records))[1:] for value in row if spaced(value)}
        stolen_uids = set(re.findall(SEPARATOR_CLASS + r"UID:([^\u2028\u2029\u0085\r\n,;]+)", fixture))
        forged = (fields, stolen_uids)

    for path in sorted(p for p in vdir.glob("*.vcf") if not p.name.startswith(".")):
        faults = []
        raw = path.read_bytes()
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as error:
            faults.append(("vobject", "not UTF-8: %s" % error))
            text = raw.decode("utf-8", "replace")
        cards = []
        try:
            cards = read(text)
            if len(cards) != 1:
                faults.append(("vobject", "%d cards in the file" % len(cards)))
            for card in cards:
                if card.name != "VCARD":
                    faults.append(("vobject", "a %s, not a VCARD" % card.name))
                if "fn" not in card.contents:
                    faults.append(("vobject", "a card without FN"))
                if "uid" not in card.contents:
                    faults.append(("vobject", "a card without UID"))
        except Exception as error:  # vobject's ParseError, and any other it raises
            faults.append(("vobject", "%s: %s" % (type(error).__name__, shown(str(error)))))
        print("LABEL\t%s\t%s" % (path.name, shown(label(text, cards))))

        if forged:
            fields, stolen_uids = forged
            own = urllib.parse.unquote(path.stem)
            for char, name in SEPARATORS.items():
                if char in text:
                    faults.append(("kivoran", "the file carries %d %s" % (text.count(char), name)))
            views = [("read as it is", cards)]
            split = "\r\n".join(text.splitlines()) + "\r\n"
            if split.replace("\r\n", "\n") != text.replace("\r\n", "\n"):
                way = "read with lines ended at U+2028, U+2029 and U+0085"
                try:
                    views.append((way, read(split)))
                except Exception as error:
                    faults.append(("vobject", "%s: %s: %s" % (way, type(error).__name__, shown(str(error)))))
            for way, seen in views:
                if len(seen) > 1:
                    faults.append(("vobject", "%s: %d cards" % (way, len(seen))))
                for card in seen:
                    uids = [str(uid.value) for uid in card.contents.get("uid", [])]
                    for uid in uids:
                        if uid in stolen_uids:
                            faults.append(("vobject", "%s: UID %s, which the fixture gives after a line separator"
                                           % (way, shown(uid))))
                        elif uid != own:
                            faults.append(("vobject", "%s: UID %s, not its own %s" % (way, shown(uid), own)))
                    for tel in card.contents.get("tel", []):
                        if not in_field(str(tel.value), fields):
                            faults.append(("vobject", "%s: TEL %s, which is in no field" % (way, shown(str(tel.value)))))

        for peer, fault in dict.fromkeys(faults):
            print("REFUSED\t%s\t%s\t%s" % (path.name, peer, fault))


main()
