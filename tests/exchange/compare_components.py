#!/usr/bin/python3
"""Compares the components of two iCalendar or vCard files property by property.

Usage: compare_components.py ORIGINAL EXPORTED [--allow PROP ...]
                             [--changed KEY:PROP ...] [--exact] [--list]

Components are matched by key: a VEVENT, VTODO or VJOURNAL by its UID and
RECURRENCE-ID (an override's key is UID#RECURRENCE-ID, the instant in UTC
or the date as written); a VCARD by its UID, and a card without one by its
FN. Every property is compared with its parameters and its value, after
undoing what carries no meaning: line ends (LF, CR LF, CR CR LF, lone CR),
folding, the order of properties and of parameters, vCard 2.1's bare
parameters and quoted-printable values, the case of names and of the values
that are case-insensitive (TYPE, PARTSTAT, STATUS, FREQ=, "mailto:", ...),
text escapes, base64 line breaks, and the spelling of dates, durations and
repeat rules. A time that carries a zone (UTC or a TZID) is compared as an
instant, with the zone taken from the file's VTIMEZONE, else from the Olson
or Windows name. A property that may occur more than once (EMAIL, TEL,
ATTENDEE, ...) is compared as a multiset; EXDATE, RDATE and CATEGORIES per
value, whether written on one line or several. A VALARM counts as one
property of its event. The VCALENDAR's own properties are not compared; a
TZID used without its VTIMEZONE in EXPORTED is reported as property
VTIMEZONE.

Prints each missing, added or changed property (or component), and exits 1
when any of them is not allowed: --allow PROP allows PROP to differ in every
component, --changed KEY:PROP in the components of KEY (a UID, a UID#RID or
a card's FN) only. With --exact every --changed property must also differ
("after an edit exactly these properties differ"). --list prints the
differing properties as KEY:PROP lines instead, sorted. Exit status 2 when
a file cannot be read, or python3-icalendar (iCalendar) or python3-vobject
(vCard) cannot read it once its line ends are made CR LF.

As a module: differences(original_text, exported_text) returns the list of
Difference tuples."""
import argparse
import base64
import binascii
import collections
import datetime
import quopri
import re
import sys
import zoneinfo

import icalendar
import icalendar.windows_to_olson
import vobject

Property = collections.namedtuple('Property', 'group name params value line')
Component = collections.namedtuple('Component', 'name properties children')
# kind: 'missing' (in ORIGINAL only), 'added' (in EXPORTED only) or 'changed';
# before and after are the content lines as written (None where absent).
Difference = collections.namedtuple('Difference', 'key prop kind before after')


class Unreadable(Exception):
    pass


# ---- content lines ---------------------------------------------------------

def normalised_line_ends(text):
    return re.sub(r'\r*\n|\r', '\r\n', text)


def logical_lines(text):
    """Unfolds the text into its content lines. A vCard 2.1 quoted-printable
    value that ends in '=' goes on on the next line (a soft line break)."""
    lines = []
    for physical in normalised_line_ends(text).split('\r\n'):
        if lines and physical[:1] in (' ', '\t'):
            lines[-1] += physical[1:]
        elif lines and lines[-1].endswith('=') and 'QUOTED-PRINTABLE' in lines[-1].split(':', 1)[0].upper():
            lines[-1] = lines[-1][:-1] + physical
        elif physical:
            lines.append(physical)
    return lines


def split_unquoted(text, separator):
    """Splits at each separator outside double quotes."""
    parts, current, quoted = [], '', False
    for c in text:
        if c == '"':
            quoted = not quoted
        if c == separator and not quoted:
            parts.append(current)
            current = ''
        else:
            current += c
    parts.append(current)
    return parts


V21_ENCODINGS = {'QUOTED-PRINTABLE', 'BASE64', '8BIT', '7BIT', 'B'}
V21_VALUES = {'INLINE', 'URL', 'CONTENT-ID', 'CID'}


def parse_line(line):
    """NAME;PARAM=V,V;PARAM="V":value (with an optional group. in front)
    into a Property; a bare parameter (vCard 2.1) is an ENCODING, VALUE or
    TYPE by what it says."""
    head, value, quoted = line, '', False
    for i, c in enumerate(line):
        quoted = quoted != (c == '"')
        if c == ':' and not quoted:
            head, value = line[:i], line[i + 1:]
            break
    parts = split_unquoted(head, ';')
    group, _, name = parts[0].rpartition('.')
    params = collections.defaultdict(list)
    for p in parts[1:]:
        key, equals, values = p.partition('=')
        if not equals:
            bare = key.upper()
            key = 'ENCODING' if bare in V21_ENCODINGS else 'VALUE' if bare in V21_VALUES else 'TYPE'
            values = bare
        params[key.upper()].extend(v[1:-1] if v.startswith('"') and v.endswith('"') else v
                                   for v in split_unquoted(values, ','))
    return Property(group.upper(), name.upper(), dict(params), value, line)


def components(text):
    """The top-level components of the text, each with its sub-components."""
    stack, top = [Component('', [], [])], []
    for line in logical_lines(text):
        p = parse_line(line)
        if p.name == 'BEGIN':
            stack.append(Component(p.value.upper(), [], []))
        elif p.name == 'END':
            if len(stack) < 2 or stack[-1].name != p.value.upper():
                raise Unreadable(f'END:{p.value} does not close BEGIN:{stack[-1].name}')
            done = stack.pop()
            (stack[-1].children if len(stack) > 1 else top).append(done)
        else:
            stack[-1].properties.append(p)
    if len(stack) > 1:
        raise Unreadable(f'BEGIN:{stack[-1].name} is never closed')
    return top


# ---- values made comparable --------------------------------------------------

DATE_TIME_PROPS = {'DTSTART', 'DTEND', 'DUE', 'RECURRENCE-ID', 'EXDATE', 'RDATE', 'DTSTAMP',
                   'CREATED', 'LAST-MODIFIED', 'COMPLETED', 'ACKNOWLEDGED'}
VCARD_DATE_PROPS = {'BDAY', 'ANNIVERSARY', 'DEATHDATE', 'REV'}
DURATION_PROPS = {'DURATION', 'TRIGGER'}
PER_VALUE_PROPS = {'EXDATE', 'RDATE', 'CATEGORIES', 'RESOURCES', 'NICKNAME'}
STRUCTURED_PROPS = {'N', 'ADR', 'ORG', 'GEO', 'REQUEST-STATUS', 'GENDER', 'CLIENTPIDMAP'}
LISTS_IN_FIELDS = {'N', 'ADR'}
ENUMERATED_PROPS = {'CALSCALE', 'METHOD', 'CLASS', 'STATUS', 'TRANSP', 'ACTION', 'KIND', 'VERSION'}
ADDRESS_PROPS = {'ATTENDEE', 'ORGANIZER'}
BINARY_PROPS = {'PHOTO', 'LOGO', 'SOUND', 'KEY', 'ATTACH'}
CASELESS_PARAMS = {'TYPE', 'VALUE', 'ENCODING', 'CUTYPE', 'ROLE', 'PARTSTAT', 'RSVP', 'RELATED',
                   'RANGE', 'FBTYPE', 'RELTYPE', 'LANGUAGE', 'CHARSET'}
SET_PARAMS = {'TYPE', 'MEMBER', 'DELEGATED-TO', 'DELEGATED-FROM'}
# Parameters that only say how the value is written; the value's own shape
# (after decoding) says the same.
TRANSFER_PARAMS = {'ENCODING', 'CHARSET'}
ESCAPE = re.compile(r'\\(.)', re.S)


def unescaped(text):
    return ESCAPE.sub(lambda m: '\n' if m.group(1) in 'nN' else m.group(1), text).replace('\r\n', '\n')


def split_escaped(text, separator):
    """Splits at each separator that no backslash escapes."""
    parts, current, i = [], '', 0
    while i < len(text):
        if text[i] == '\\' and i + 1 < len(text):
            current += text[i:i + 2]
            i += 2
            continue
        if text[i] == separator:
            parts.append(current)
            current = ''
        else:
            current += text[i]
        i += 1
    parts.append(current)
    return parts


class Zones:
    """The TZIDs of one file: its VTIMEZONEs first, then the Olson database
    (also for the last part of a prefixed TZID such as /mozilla.org/...),
    then Windows zone names."""

    def __init__(self, calendar):
        self.defined = {}
        if calendar is not None:
            for vtimezone in calendar.walk('VTIMEZONE'):
                self.defined[str(vtimezone['TZID'])] = vtimezone.to_tz()

    def instant(self, wall, tzid):
        tz = self.defined.get(tzid)
        if tz is not None:
            return tz.localize(wall).astimezone(datetime.timezone.utc)
        names = [tzid, tzid.strip('/'), '/'.join(tzid.split('/')[-2:]),
                 icalendar.windows_to_olson.WINDOWS_TO_OLSON.get(tzid, '')]
        for name in names:
            try:
                return wall.replace(tzinfo=zoneinfo.ZoneInfo(name)).astimezone(datetime.timezone.utc)
            except (ValueError, zoneinfo.ZoneInfoNotFoundError):
                continue
        return None


def time_value(text, tzid, zones):
    """One DATE, DATE-TIME or PERIOD value: a date as written, a time with a
    zone as its UTC instant, a floating time as written."""
    if '/' in text:
        return ('period',) + tuple(time_value(t, tzid, zones) for t in text.split('/'))
    if re.fullmatch(r'\d{8}', text):
        return ('date', text)
    if re.fullmatch(r'P.*|[+-]P.*', text, re.I):
        return ('duration', duration_seconds(text))
    m = re.fullmatch(r'(\d{8}T\d{6})(Z?)', text, re.I)
    if not m:
        return ('text', text)
    wall = datetime.datetime.strptime(m.group(1).upper(), '%Y%m%dT%H%M%S')
    if m.group(2):
        return ('instant', wall.replace(tzinfo=datetime.timezone.utc).isoformat())
    if tzid:
        instant = zones.instant(wall, tzid)
        return ('instant', instant.isoformat()) if instant else ('local', m.group(1), tzid)
    return ('floating', m.group(1))


def duration_seconds(text):
    m = re.fullmatch(r'([+-]?)P(?:(\d+)W)?(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?)?', text.upper())
    if not m:
        return text
    weeks, days, hours, minutes, seconds = (int(g or 0) for g in m.groups()[1:])
    total = (((weeks * 7 + days) * 24 + hours) * 60 + minutes) * 60 + seconds
    return -total if m.group(1) == '-' else total


def rule_value(text, zones, tzid):
    """RRULE parts in any order and case; INTERVAL=1 and WKST=MO are what a
    rule without them says, and BY lists are sets."""
    parts = {}
    for part in text.split(';'):
        key, _, value = part.partition('=')
        key, value = key.upper(), value.upper()
        if key == 'UNTIL':
            parts[key] = time_value(value, tzid if not value.endswith('Z') else None, zones)
        elif key.startswith('BY'):
            parts[key] = tuple(sorted(value.split(',')))
        elif (key, value) not in (('INTERVAL', '1'), ('WKST', 'MO')):
            parts[key] = value
    return tuple(sorted(parts.items()))


def compact_date(text):
    """A vCard date or timestamp without its separators: 1987-03-14 is 19870314."""
    if re.fullmatch(r'[\d:TZ+-]+', text, re.I) and re.search(r'\d{4}|--\d', text):
        head, sep, tail = text.upper().partition('T')
        return ('date', head.replace('-', '') if not head.startswith('--') else '--' + head[2:].replace('-', ''),
                tail.replace(':', '') if sep else '')
    return ('text', text)


def decoded(p):
    """The value's text, with vCard 2.1's quoted-printable undone."""
    encoding = [e.upper() for e in p.params.get('ENCODING', [])]
    if 'QUOTED-PRINTABLE' in encoding:
        charset = (p.params.get('CHARSET') or ['utf-8'])[0]
        return quopri.decodestring(p.value.encode('ascii', 'replace')).decode(charset, 'replace').replace('\r\n', '\n')
    return p.value


def binary_value(p, params):
    """A base64 value (ENCODING=b or BASE64, or a data: URI) as its bytes;
    a data URI's media type becomes the TYPE that vCard 3.0 writes."""
    encoding = [e.upper() for e in p.params.get('ENCODING', [])]
    try:
        if 'B' in encoding or 'BASE64' in encoding:
            return ('binary', base64.b64decode(re.sub(r'\s', '', p.value)))
        m = re.fullmatch(r'data:([^;,]*)(;base64)?,(.*)', p.value, re.I | re.S)
        if m and m.group(2):
            if m.group(1):
                params['TYPE'] = tuple(sorted({m.group(1).split('/')[-1].upper()}))
            return ('binary', base64.b64decode(re.sub(r'\s', '', m.group(3))))
    except binascii.Error:
        pass
    return ('uri', p.value)


def canonical_params(p):
    params = {}
    for key, values in p.params.items():
        if key in TRANSFER_PARAMS:
            continue
        if key in CASELESS_PARAMS:
            values = [v.upper() for v in values]
        if key == 'TYPE':
            values = [t for v in values for t in v.split(',')]
        if key == 'TYPE' and 'PREF' in values:
            values = [v for v in values if v != 'PREF']
            params['PREF'] = ('1',)
            if not values:
                continue
        params[key] = tuple(sorted(set(values))) if key in SET_PARAMS else tuple(values)
    if p.name in DURATION_PROPS and params.get('RELATED') == ('START',):
        del params['RELATED']
    return params


def canonical(p, zones):
    """The comparable forms of one property: a list of (name, params,
    value), one for each value of a per-value property."""
    params = canonical_params(p)
    tzid = (p.params.get('TZID') or [None])[0]
    text = decoded(p)
    if p.name in DATE_TIME_PROPS or (p.name in DURATION_PROPS and not re.match(r'[+-]?P', text, re.I)):
        params.pop('TZID', None)
        params.pop('VALUE', None)
        values = [time_value(t, tzid, zones) for t in text.split(',')] if p.name in PER_VALUE_PROPS \
            else [time_value(text, tzid, zones)]
    elif p.name in DURATION_PROPS:
        params.pop('VALUE', None)
        values = [('duration', duration_seconds(text))]
    elif p.name in ('RRULE', 'EXRULE'):
        values = [rule_value(text, zones, tzid)]
    elif p.name in VCARD_DATE_PROPS:
        params.pop('VALUE', None)
        values = [compact_date(text)]
    elif p.name in BINARY_PROPS:
        values = [binary_value(p, params)]
    elif p.name in PER_VALUE_PROPS:
        values = [unescaped(v) for v in split_escaped(text, ',')]
    elif p.name in STRUCTURED_PROPS:
        fields = [tuple(unescaped(v) for v in (split_escaped(f, ',') if p.name in LISTS_IN_FIELDS else [f]))
                  for f in split_escaped(text, ';')]
        while fields and fields[-1] in ((), ('',)):
            fields.pop()
        values = [tuple(fields)]
    elif p.name in ENUMERATED_PROPS:
        values = [text.upper()]
    elif p.name in ADDRESS_PROPS:
        values = [re.sub(r'^mailto:', 'mailto:', text, flags=re.I)]
    else:
        values = [unescaped(text)]
    frozen = tuple(sorted(params.items()))
    return [(p.group, p.name, frozen, v) for v in values]


# ---- components matched and compared ---------------------------------------------

COMPARED = {'VEVENT', 'VTODO', 'VJOURNAL', 'VCARD'}


def first(component, name):
    return next((p for p in component.properties if p.name == name), None)


def instances(component, zones):
    """The multiset of the component's comparable properties, each with the
    line it was written as; a sub-component (VALARM) is one property."""
    found = []
    for p in component.properties:
        found.extend((c, p.line) for c in canonical(p, zones))
    for child in component.children:
        inner = sorted(c for c, _ in instances(child, zones))
        found.append((('', child.name, (), tuple(inner)),
                      child.name + ' ' + ' | '.join(p.line for p in child.properties)))
    return found


def keyed(file_components, zones):
    """(key, fallback key, component) of each compared component, in order.
    The key of a card without UID is its FN; a card with one may still be
    matched by FN when the other file's card has none."""
    found = []
    for c in file_components:
        for inner in ([c] if c.name in COMPARED else [i for i in c.children if i.name in COMPARED]):
            uid, fn = first(inner, 'UID'), first(inner, 'FN')
            name = unescaped(decoded(fn)) if fn else None
            if uid is not None:
                key = uid.value
                rid = first(inner, 'RECURRENCE-ID')
                if rid is not None:
                    value = canonical(rid, zones)[0][3]
                    key += '#' + (value[1].replace('+00:00', 'Z').replace('-', '').replace(':', '')
                                  if value[0] == 'instant' else value[1])
                found.append((key, name if inner.name == 'VCARD' else None, inner))
            else:
                found.append((name or '', None, inner))
    return found


def matched(original, exported):
    """Pairs of (key, original component or None, exported component or
    None): by key first, then a card left over by its FN."""
    pairs, rest = [], list(exported)
    for key, fallback, component in original:
        partner = next((e for e in rest if e[0] == key), None)
        if partner is None and fallback is None:
            partner = next((e for e in rest if e[1] == key), None)
        if partner is None and fallback is not None:
            partner = next((e for e in rest if e[0] == fallback and e[1] is None), None)
        if partner is not None:
            rest.remove(partner)
        pairs.append((key, component, partner[2] if partner else None))
    pairs.extend((key, None, component) for key, _, component in rest)
    return pairs


def compare_component(key, before, after, zones_before, zones_after):
    seen_before, seen_after = instances(before, zones_before), instances(after, zones_after)
    old = collections.Counter(c for c, _ in seen_before)
    new = collections.Counter(c for c, _ in seen_after)
    lines_before, lines_after = dict(seen_before), dict(seen_after)
    found = []
    for name in sorted({c[1] for c in old} | {c[1] for c in new}):
        gone = sorted(c for c in (old - new).elements() if c[1] == name)
        came = sorted(c for c in (new - old).elements() if c[1] == name)
        for i in range(max(len(gone), len(came))):
            b = lines_before[gone[i]] if i < len(gone) else None
            a = lines_after[came[i]] if i < len(came) else None
            kind = 'changed' if b is not None and a is not None else 'missing' if a is None else 'added'
            found.append(Difference(key, name, kind, b, a))
    return found


def zone_gaps(key, component, zones):
    """A TZID that the component uses but its file does not define."""
    used = {v for p in component.properties for v in p.params.get('TZID', [])}
    return [Difference(key, 'VTIMEZONE', 'missing', f'TZID={tzid}', None)
            for tzid in sorted(used - set(zones.defined))]


def read(text, label):
    """The file's components and its zones, once the real reader of its
    format has read it too."""
    text = text.lstrip('\ufeff')
    crlf = normalised_line_ends(text)
    calendar = None
    try:
        if re.match(r'\s*BEGIN:VCALENDAR', crlf, re.I):
            calendar = icalendar.Calendar.from_ical(crlf)
        else:
            for _ in vobject.readComponents(crlf):
                pass
        return components(text), Zones(calendar)
    except Unreadable:
        raise
    except Exception as e:
        raise Unreadable(f'{label}: {type(e).__name__}: {e}') from e


def differences(original_text, exported_text):
    original, zones_before = read(original_text, 'ORIGINAL')
    exported, zones_after = read(exported_text, 'EXPORTED')
    found = []
    for key, before, after in matched(keyed(original, zones_before), keyed(exported, zones_after)):
        if after is None:
            found.append(Difference(key, before.name, 'missing', f'BEGIN:{before.name}', None))
        elif before is None:
            found.append(Difference(key, after.name, 'added', None, f'BEGIN:{after.name}'))
        else:
            found.extend(compare_component(key, before, after, zones_before, zones_after))
            found.extend(zone_gaps(key, after, zones_after))
    return found


# ---- the command -------------------------------------------------------------------

def allowed(difference, allow, changed):
    uid = difference.key.split('#', 1)[0]
    return difference.prop in allow or (difference.key, difference.prop) in changed or \
        (uid, difference.prop) in changed


def describe(d, is_allowed):
    where = {'missing': f'{d.before}', 'added': f'{d.after}', 'changed': f'{d.before}\n    now {d.after}'}[d.kind]
    return f'{d.key}: {d.prop} {d.kind}{" (allowed)" if is_allowed else ""}: {where}'


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('original')
    parser.add_argument('exported')
    parser.add_argument('--allow', nargs='+', action='extend', default=[], metavar='PROP')
    parser.add_argument('--changed', nargs='+', action='extend', default=[], metavar='KEY:PROP')
    parser.add_argument('--exact', action='store_true')
    parser.add_argument('--list', action='store_true')
    args = parser.parse_args(argv)
    allow = {p.upper() for p in args.allow}
    changed = set()
    for entry in args.changed:
        key, colon, prop = entry.rpartition(':')
        if not colon or not key:
            parser.error(f'--changed {entry}: KEY:PROP expected')
        changed.add((key, prop.upper()))
    try:
        texts = [open(f, 'rb').read().decode('utf-8') for f in (args.original, args.exported)]
        found = differences(*texts)
    except (OSError, UnicodeDecodeError, Unreadable) as e:
        print(f'compare_components: {e}', file=sys.stderr)
        return 2
    refused = [d for d in found if not allowed(d, allow, changed)]
    unmet = []
    if args.exact:
        seen = {(d.key, d.prop) for d in found} | {(d.key.split('#', 1)[0], d.prop) for d in found}
        unmet = sorted(c for c in changed if c not in seen)
    if args.list:
        for line in sorted({f'{d.key}:{d.prop}' for d in found}):
            print(line)
    else:
        for d in found:
            print(describe(d, d not in refused))
    for key, prop in unmet:
        print(f'{key}: {prop} was to differ and does not')
    return 1 if refused or unmet else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
