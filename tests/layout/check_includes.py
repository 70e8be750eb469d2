#!/usr/bin/python3
"""Checks that the includes of src/ follow the layers.

Only the program's top (src/app) includes the top; the screen toolkit
(src/shell) includes nothing above platform, engine, store and the
model; only
platform/ reaches ncurses and only engine/ reaches SQLite; and inside a
folder no two modules (a header with its source) use each other, in a
circle of any length. Prints each offence and exits 1 on any."""
import re
import sys
from pathlib import Path

src = Path(sys.argv[1])
include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
offences = []

files = sorted(p for p in src.rglob('*') if p.suffix in ('.h', '.cpp'))
uses = {}  # module "folder/name" -> modules of the same folder it includes
for path in files:
    rel = path.relative_to(src)
    folder, module = rel.parts[0], f'{rel.parts[0]}/{path.stem}'
    for name in include.findall(path.read_text()):
        where = f'{rel}: includes {name}'
        if name.startswith('app/') and folder != 'app':
            offences.append(f"the program's top is included: {where}")
        if folder == 'shell' and '/' in name and name.split('/')[0] not in (
                'shell', 'model', 'platform', 'engine', 'store'):
            offences.append(f'the toolkit includes a subsystem: {where}')
        if re.match(r'n?curses', name) and folder != 'platform':
            offences.append(f'ncurses outside platform/: {where}')
        if name == 'sqlite3.h' and folder != 'engine':
            offences.append(f'SQLite outside engine/: {where}')
        if name.startswith(folder + '/'):
            used = name[:-len(Path(name).suffix)]
            if used != module:
                uses.setdefault(module, set()).add(used)

# A circle: a module that reaches itself through the modules it uses.
def reaches(start, goal, seen):
    for nxt in uses.get(start, ()):
        if nxt == goal:
            return [nxt]
        if nxt not in seen:
            seen.add(nxt)
            path = reaches(nxt, goal, seen)
            if path:
                return [nxt] + path
    return None

reported = set()
for module in sorted(uses):
    path = reaches(module, module, set())
    if path and frozenset(path) not in reported:
        reported.add(frozenset(path))
        offences.append('a circle of includes: ' + ' -> '.join([module] + path))

for o in offences:
    print(o)
sys.exit(1 if offences else 0)
