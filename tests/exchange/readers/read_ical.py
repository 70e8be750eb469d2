#!/usr/bin/python3
"""Reads an iCalendar file with python3-icalendar and with python3-vobject.

Prints one line for every event and to-do as python3-icalendar sees it:
kind|summary|start (DTSTART, or DUE of a to-do)|duration|rule|X-PELM-KIND|
alarm triggers (each its duration, then " from END" or " from START" when
a RELATED parameter says which end it is set from)|description (line
ends as "/"). Exits 1 when either reader fails, when the two do not see
the same, or when a component lacks its UID or DTSTAMP or shares its UID
with another. (python3-vobject lists the events before the to-dos; the
order is not compared.)"""
import sys

import icalendar
import vobject


def trigger(duration, related):
    return str(duration) + (' from ' + related if related else '')


def joined(kind, summary, start, duration, rule, pelm_kind, triggers, description):
    return '|'.join([kind, summary, start, duration, rule, pelm_kind, ','.join(triggers),
                     description.replace('\n', '/')])


def by_icalendar(data):
    lines, uids = [], []
    for c in icalendar.Calendar.from_ical(data).walk():
        if c.name not in ('VEVENT', 'VTODO'):
            continue
        if 'DTSTAMP' not in c:
            sys.exit('a component without DTSTAMP')
        uids.append(str(c['UID']))
        start = c.get('DTSTART') if c.name == 'VEVENT' else c.get('DUE')
        duration = c.get('DURATION')
        rule = c.get('RRULE')
        lines.append(joined(c.name, str(c.get('SUMMARY', '')), start.dt.isoformat(),
                            str(duration.dt) if duration else '',
                            rule.to_ical().decode() if rule else '', str(c.get('X-PELM-KIND', '')),
                            [trigger(a.get('TRIGGER').dt, a.get('TRIGGER').params.get('RELATED'))
                             for a in c.walk('VALARM')],
                            str(c.get('DESCRIPTION', ''))))
    if len(set(uids)) != len(uids):
        sys.exit('two components with the same UID')
    return lines


def by_vobject(text):
    lines = []
    for c in vobject.readOne(text).getChildren():
        if c.name not in ('VEVENT', 'VTODO'):
            continue
        value = lambda name: c.contents[name][0].value if name in c.contents else ''
        start = value('dtstart') if c.name == 'VEVENT' else value('due')
        duration = value('duration')
        lines.append(joined(c.name, value('summary'), start.isoformat(),
                            str(duration) if duration != '' else '', value('rrule'), value('x-pelm-kind'),
                            [trigger(a.trigger.value, a.trigger.params.get('RELATED', [None])[0])
                             for a in c.contents.get('valarm', [])],
                            value('description')))
    return lines


data = open(sys.argv[1], 'rb').read()
seen = by_icalendar(data)
other = by_vobject(data.decode('utf-8'))
if sorted(seen) != sorted(other):
    sys.exit('the readers differ:\n' + '\n'.join(seen) + '\n--\n' + '\n'.join(other))
print('\n'.join(seen))
