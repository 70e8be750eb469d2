#!/usr/bin/python3
"""Checks that the includes of src/ follow the layers.

The floors beneath the screens include only themselves and the floors
below them:

    platform   nothing of the program's
    engine     platform
    store      engine, platform
    model      store, engine, platform
    formats    model and below
    exchange   formats and below (the --import/--export command)
    commands   formats and below (--agenda, --search, --remind)
    sync       the exchange and below (--sync, which opens the files as an
               import does)

so nothing in the model or the file formats includes the screen toolkit
(shell/, with the program context shell/context.h) or a subsystem's
screens. The screen toolkit (src/shell) includes nothing above the model.
Only the program's top (src/app) includes the top; only platform/ reaches
ncurses and only engine/ reaches SQLite. No folder reaches itself through
the folders it includes, and inside a folder no two modules (a header with
its source) use each other, in a circle of any length. Prints each offence
and exits 1 on any."""
import re
import sys
from pathlib import Path

src = Path(sys.argv[1])
include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
offences = []

below = ['platform', 'engine', 'store', 'model', 'formats']
floors = {name: set(below[:i + 1]) for i, name in enumerate(below)}
floors['exchange'] = floors['formats'] | {'exchange'}
floors['commands'] = floors['formats'] | {'commands'}
floors['sync'] = floors['exchange'] | {'sync'}
floors['shell'] = floors['model'] | {'shell'}

files = sorted(p for p in src.rglob('*') if p.suffix in ('.h', '.cpp'))
folders = {p.name for p in src.iterdir() if p.is_dir()}
uses = {}     # module "folder/name" -> modules of the same folder it includes
reached = {}  # folder -> the other folders it includes
for path in files:
    rel = path.relative_to(src)
    folder, module = rel.parts[0], f'{rel.parts[0]}/{path.stem}'
    for name in include.findall(path.read_text()):
        where = f'{rel}: includes {name}'
        used_folder = name.split('/')[0] if '/' in name else None
        if used_folder not in folders:
            used_folder = None
        if name.startswith('app/') and folder != 'app':
            offences.append(f"the program's top is included: {where}")
        if folder in floors and used_folder and used_folder not in floors[folder]:
            what = ('the program context' if name.endswith('context.h') else
                    'the screen toolkit' if used_folder == 'shell' else f'{used_folder}/')
            offences.append(f'{folder}/ stands below {what}: {where}')
        if re.match(r'n?curses', name) and folder != 'platform':
            offences.append(f'ncurses outside platform/: {where}')
        if name == 'sqlite3.h' and folder != 'engine':
            offences.append(f'SQLite outside engine/: {where}')
        if used_folder and used_folder != folder:
            reached.setdefault(folder, set()).add(used_folder)
        if name.startswith(folder + '/'):
            used = name[:-len(Path(name).suffix)]
            if used != module:
                uses.setdefault(module, set()).add(used)

# A circle: a node that reaches itself through the nodes it uses.
def reaches(graph, start, goal, seen):
    for nxt in sorted(graph.get(start, ())):
        if nxt == goal:
            return [nxt]
        if nxt not in seen:
            seen.add(nxt)
            path = reaches(graph, nxt, goal, seen)
            if path:
                return [nxt] + path
    return None

for graph, what in ((reached, 'a circle of folders'), (uses, 'a circle of includes')):
    reported = set()
    for node in sorted(graph):
        path = reaches(graph, node, node, set())
        if path and frozenset(path) not in reported:
            reported.add(frozenset(path))
            offences.append(f'{what}: ' + ' -> '.join([node] + path))

for o in offences:
    print(o)
sys.exit(1 if offences else 0)
