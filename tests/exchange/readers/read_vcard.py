#!/usr/bin/python3
"""Reads a vCard file with python3-vobject.

Prints one line for every card: FN|family;given|ORG|the address (box,
extended, street, city, region, code, country)|each TEL as type:number|
NOTE (line ends as "/")|CATEGORIES|X-PELM-EXT|X-PELM-GROUP. Exits 1 when
the reader fails, or a card lacks its UID or shares it with another."""
import sys

import vobject

lines, uids = [], []
for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):
    value = lambda name: card.contents[name][0].value if name in card.contents else ''
    if not value('uid'):
        sys.exit('a card without UID')
    uids.append(value('uid'))
    n = value('n')
    adr = value('adr')
    address = ';'.join([adr.box, adr.extended, adr.street, adr.city, adr.region, adr.code, adr.country]) if adr else ''
    org = value('org')
    tels = ','.join('+'.join(t.params.get('TYPE', [])) + ':' + t.value for t in card.contents.get('tel', []))
    categories = ','.join(value('categories')) if value('categories') else ''
    lines.append('|'.join([value('fn'), n.family + ';' + n.given, ';'.join(org) if org else '', address, tels,
                           value('note').replace('\n', '/'), categories, value('x-pelm-ext'),
                           value('x-pelm-group')]))
if len(set(uids)) != len(uids):
    sys.exit('two cards with the same UID')
print('\n'.join(lines))
