#!/usr/bin/python3
"""Checks that the card's digit rules are written once, in src/model.

A phone keeps 7 or 10 digits and a zip 5 or 9 (model/card_rules.h). A
folder above the model that compares a count (a size(), a length() or a
count named n or digits) with 5, 7, 9 or 10 writes a second copy of them:
it calls IsPhoneDigitCount, PhoneDigits, ZipText and the rest instead.
The floors beneath the model (platform, engine, store) know no cards and
are not searched.
Prints each offence and exits 1 on any."""
import re
import sys
from pathlib import Path

src = Path(sys.argv[1])
count = r'(?:\.size\(\)|\.length\(\)|\bn\b|\bdigits\b)'
check = re.compile(rf'{count}\s*[=!]=\s*(?:5|7|9|10)\b|\b(?:5|7|9|10)\s*[=!]=\s*\w*{count}')
offences = []
for path in sorted(p for p in src.rglob('*') if p.suffix in ('.h', '.cpp')):
    rel = path.relative_to(src)
    if rel.parts[0] in ('model', 'platform', 'engine', 'store'):
        continue
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if check.search(line):
            offences.append(f'{rel}:{number}: a digit rule outside the model: {line.strip()}')
for o in offences:
    print(o)
sys.exit(1 if offences else 0)
