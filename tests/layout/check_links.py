#!/usr/bin/python3
"""Checks that the libraries link downward only.

Reads the link graph CMake holds (one line per target: "target: library,
library ..."). Neither the model (pelm_model) nor the file formats
(pelm_formats) nor the exchange command (pelm_exchange) nor the commands
that print (pelm_commands) nor the sync (pelm_sync) links, directly or
through another library, any screen library: the screen toolkit
(pelm_shell), a subsystem (pelm_dates, pelm_appointments, pelm_names,
pelm_reports, pelm_utilities), the program's top (pelm_app) or the
terminal (pelm_terminal). The model links no file format. No library
reaches itself through what it links. Prints each offence and exits 1 on
any."""
import sys

screens = {'pelm_shell', 'pelm_dates', 'pelm_appointments', 'pelm_names', 'pelm_reports',
           'pelm_utilities', 'pelm_app', 'pelm_terminal'}
floors = {
    'pelm_model': screens | {'pelm_formats', 'pelm_exchange'},
    'pelm_formats': screens | {'pelm_exchange'},
    'pelm_exchange': screens,
    'pelm_commands': screens,
    'pelm_sync': screens,
}

links = {}
for line in open(sys.argv[1]):
    target, _, linked = line.strip().partition(':')
    links[target] = [name.strip() for name in linked.split(',') if name.strip()]

def path_to(start, goals):
    """The shortest chain of links from `start` to one of `goals`, or None."""
    seen, queue = {start}, [[start]]
    while queue:
        chain = queue.pop(0)
        for nxt in links.get(chain[-1], ()):
            if nxt in goals:
                return chain + [nxt]
            if nxt not in seen:
                seen.add(nxt)
                queue.append(chain + [nxt])
    return None

offences = []
for library in floors:
    if library not in links:
        offences.append(f'{library} is not built')
for library, forbidden in floors.items():
    chain = path_to(library, forbidden)
    if chain:
        offences.append(f'{library} links {chain[-1]}: ' + ' -> '.join(chain))
circles = set()
for target in sorted(links):
    chain = path_to(target, {target})
    if chain and frozenset(chain) not in circles:
        circles.add(frozenset(chain))
        offences.append('a circle of links: ' + ' -> '.join(chain))

for o in offences:
    print(o)
sys.exit(1 if offences else 0)
