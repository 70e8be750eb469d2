#!/usr/bin/python3
"""compare_components.py over the lossless fixtures: what only changes the
writing (folding, order, case, escapes, the spelling of a time, a date or a
photo) is not a difference; what a careless export does to a real file (a
lost e-mail, a year, a zone, a city, an override) is, under the right key."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, 'fixtures', 'lossless')
COMPARER = os.path.join(HERE, 'compare_components.py')
sys.path.insert(0, HERE)
import compare_components  # noqa: E402

# No reader's or user's settings reach the test.
os.environ['XDG_CONFIG_HOME'] = tempfile.mkdtemp(prefix='pelm-compare-config-')


def fixture(name):
    with open(os.path.join(FIXTURES, name), 'rb') as f:
        return f.read().decode('utf-8')


def fixtures():
    return sorted(n for n in os.listdir(FIXTURES) if n.endswith(('.ics', '.vcf')))


def unfolded_lines(text):
    return re.sub(r'\r*\n[ \t]', '', text.replace('\r\r\n', '\r\n')).replace('\r\n', '\n').splitlines()


def refolded(text, width=30):
    """LF line ends, every line folded at `width` octets."""
    out = []
    for line in unfolded_lines(text):
        data, first = line.encode('utf-8'), True
        while data:
            cut = min(width, len(data))
            while cut < len(data) and (data[cut] & 0xC0) == 0x80:
                cut -= 1
            out.append(('' if first else ' ') + data[:cut].decode('utf-8'))
            data, first = data[cut:], False
    return '\n'.join(out) + '\n'


HEAD = re.compile(r'^((?:[^:"]|"[^"]*")*):(.*)$')


def reordered(text):
    """Each component's properties in reverse order (VERSION stays first in
    a card), each line's parameters reversed and their names in lower case."""
    out, pending = [], []

    def flip(line):
        head, value = HEAD.match(line).groups()
        name, *params = head.split(';')
        return ';'.join([name] + [p.split('=', 1)[0].lower() + p[len(p.split('=', 1)[0]):]
                                  for p in reversed(params)]) + ':' + value

    for line in unfolded_lines(text):
        if re.match(r'(BEGIN|END):', line):
            out.extend(reversed(pending))
            pending = []
            out.append(line)
        elif line.startswith('VERSION:') and out and out[-1] == 'BEGIN:VCARD':
            out.append(line)
        else:
            pending.append(flip(line))
    return '\r\n'.join(out) + '\r\n'


def edited(text, replacements):
    text = '\r\n'.join(unfolded_lines(text)) + '\r\n'
    for old, new in replacements:
        assert old in text, f'{old!r} is not in the fixture'
        text = text.replace(old, new)
    return text


def found(original, exported):
    return sorted((d.key, d.prop, d.kind) for d in compare_components.differences(original, exported))


SERIES = '2k9f7s1v4q8m0c6d3b5n7h1j2l@google.com'
OVERRIDE = SERIES + '#20260316T083000Z'
PHONE = '7d3c9b2e-51a4-4f0e-9c1d-2b8e6f0a4c17'
DENTIST = '8b0d6a5e-4f1c-4c3e-9a77-1d2e3f4a5b6c'
OUTLOOK = ('040000008200E00074C5B7101A82E00800000000B0C1D2E3F405DC01'
           '0000000000000000100000004F1A2B3C4D5E6F708192A3B4C5D6E7F8')
DENTIST_START = 'DTSTART;TZID=/mozilla.org/20070129_1/America/New_York:20260310T083000'

# (fixture, a property as the original writes it, the same as an export
# may write it): no difference.
SAME = [
    ('thunderbird-mozilla-tzid.ics', DENTIST_START, 'DTSTART:20260310T123000Z'),
    ('outlook-windows-zone.ics', 'Eastern Standard Time', 'America/New_York'),
    ('web-weekly-series.ics', 'TRIGGER:-P0DT0H10M0S', 'TRIGGER;RELATED=START:-PT10M'),
    ('web-weekly-series.ics', 'RRULE:FREQ=WEEKLY;WKST=MO;UNTIL=20260427T073000Z;BYDAY=MO',
     'RRULE:BYDAY=MO;INTERVAL=1;UNTIL=20260427T073000Z;FREQ=weekly'),
    ('web-weekly-series.ics', 'EXDATE;TZID=Europe/Berlin:20260406T093000', 'EXDATE:20260406T073000Z'),
    ('phone-3.0.vcf', 'BDAY:1987-03-14', 'BDAY;VALUE=date:19870314'),
    ('phone-3.0.vcf', 'TEL;TYPE=HOME,VOICE:', 'TEL;type=voice;TYPE=home:'),
    ('phone-3.0.vcf', 'PHOTO;ENCODING=b;TYPE=PNG:', 'PHOTO:data:image/png;base64,'),
    ('gmail-one-blob.vcf', 'CATEGORIES:myContacts,Work', 'CATEGORIES:Work\r\nCATEGORIES:myContacts'),
    ('location-attendees.ics', 'PARTSTAT=NEEDS-ACTION;RSVP=TRUE;CN="Doe, John";X-NUM-GUESTS=0:mailto:',
     'X-NUM-GUESTS=0;CN="Doe, John";RSVP=TRUE;PARTSTAT=needs-action:MAILTO:'),
    ('outlook-2.1.vcf', 'TEL;WORK;VOICE:', 'TEL;TYPE=WORK,VOICE:'),
    ('outlook-2.1.vcf', 'EMAIL;PREF;INTERNET:', 'EMAIL;TYPE=INTERNET;PREF=1:'),
    ('outlook-2.1.vcf', 'LABEL;WORK;PREF;ENCODING=QUOTED-PRINTABLE:350 Fifth Avenue=0D=0ANew York, New York 10118=0D=0A',
     'LABEL;TYPE=WORK,PREF:350 Fifth Avenue\\nNew York\\, New York 10118\\n'),
    ('chinese-no-uid.vcf', 'FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=BC=9F', 'FN:张伟'),
    ('ios-crcrlf.vcf', 'item1.EMAIL;type=INTERNET;type=pref:', 'ITEM1.EMAIL;TYPE=PREF,INTERNET:'),
]

# (fixture, [(old, new)] made in the export, the differences expected).
CHANGED = [
    ('phone-3.0.vcf', [('EMAIL;TYPE=WORK:a.berger@example.com\r\n', '')], [(PHONE, 'EMAIL', 'missing')]),
    ('phone-3.0.vcf', [('TEL;TYPE=CELL:', 'TEL;TYPE=VOICE:')], [(PHONE, 'TEL', 'changed')]),
    ('phone-3.0.vcf', [('BDAY:1987-03-14', 'BDAY:--0314')], [(PHONE, 'BDAY', 'changed')]),
    ('phone-3.0.vcf', [('TYPE=PNG:iVBORw0KGgo', 'TYPE=PNG:iVBORw0KGgp')], [(PHONE, 'PHOTO', 'changed')]),
    ('outlook-2.1.vcf', [('Doe;John;Richter,James;Mr.;Sr.', 'Doe Sr.;Mr. John Richter James;;;')],
     [('Mr. John Richter James Doe Sr.', 'N', 'changed')]),
    ('outlook-2.1.vcf', [(';New York;New York;10118;', ';New York;NE;10118;')],
     [('Mr. John Richter James Doe Sr.', 'ADR', 'changed')]),
    ('gmail-one-blob.vcf', [(';1200 W Harrison St\\nApt 4B\\nChicago\\, IL 60607\\nUS;;;;;', ';;1200 W Harrison St;;;;')],
     [('Maria Lopez', 'ADR', 'changed')]),
    ('phones-international.vcf', [('TEL;TYPE=CELL:13800138000', 'TEL;TYPE=CELL:3800138000')],
     [('b5c2e8f1-7a3d-4c9b-8e6f-1a2b3c4d5e6f', 'TEL', 'changed')]),
    ('birthday-4.0.vcf', [('BDAY:19900215', 'BDAY:--0215')],
     [('urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1', 'BDAY', 'changed')]),
    ('cyrillic-no-uid.vcf', [('FN:Иван Петренко', 'FN:Ivan Petrenko')],
     [('Ivan Petrenko', 'VCARD', 'added'), ('Иван Петренко', 'VCARD', 'missing')]),
    ('chinese-no-uid.vcf', [('=E6=9D=8E=E5=A8=9C\r\n', '=E6=9D=8E=E5=A8=9C\r\nUID:li-na\r\n')],
     [('李娜', 'UID', 'added')]),
    ('thunderbird-mozilla-tzid.ics', [(DENTIST_START, 'DTSTART:20260310T083000')], [(DENTIST, 'DTSTART', 'changed')]),
    ('thunderbird-mozilla-tzid.ics', [(DENTIST_START, 'DTSTART;TZID=America/Chicago:20260310T083000')],
     [(DENTIST, 'DTSTART', 'changed'), (DENTIST, 'VTIMEZONE', 'missing')]),
    ('thunderbird-mozilla-tzid.ics', [('-PT30M', '-PT15M')], [(DENTIST, 'VALARM', 'changed')]),
    ('outlook-windows-zone.ics',
     [('LOCATION:Conference Room 12A\r\n', ''), ('regional leads.\\n', 'regional leads.\\nConference Room 12A')],
     [(OUTLOOK, 'DESCRIPTION', 'changed'), (OUTLOOK, 'LOCATION', 'missing')]),
    ('web-weekly-series.ics', [('EXDATE;TZID=Europe/Berlin:20260406T093000\r\n', '')], [(SERIES, 'EXDATE', 'missing')]),
    ('web-weekly-series.ics', [('(moved to Tuesday)', '(moved)')], [(OVERRIDE, 'SUMMARY', 'changed')]),
    ('web-weekly-series.ics', [('RECURRENCE-ID;TZID=Europe/Berlin:20260316T093000', 'RECURRENCE-ID:20260323T083000Z')],
     [(OVERRIDE, 'VEVENT', 'missing'), (SERIES + '#20260323T083000Z', 'VEVENT', 'added')]),
    ('three-day-trip.ics', [('DTEND;VALUE=DATE:20260525', 'DTEND;VALUE=DATE:20260523')],
     [('E3B0C442-98FC-4C14-9AFB-F4C8996FB924', 'DTEND', 'changed')]),
    ('location-attendees.ics', [('PARTSTAT=TENTATIVE', 'PARTSTAT=DECLINED')],
     [('0q4t8w2e6r1y5u9i3o7p2a6s0d@google.com', 'ATTENDEE', 'changed')]),
    ('ios-crcrlf.ics', [('The Old Vic\\nThe Cut\\, London SE1 8NB\\, England', 'The Old Vic')],
     [('4A1F6C2E-9B3D-4E8A-A7C5-0F2D8B6E1A93', 'LOCATION', 'changed')]),
]


class Fixtures(unittest.TestCase):
    def test_the_ios_files_keep_their_cr_cr_lf_line_ends(self):
        for name in ('ios-crcrlf.ics', 'ios-crcrlf.vcf'):
            with open(os.path.join(FIXTURES, name), 'rb') as f:
                data = f.read()
            self.assertEqual(data.count(b'\r\r\n'), data.count(b'\n'), name)

    def test_every_fixture_is_read_and_equals_itself_however_it_is_written(self):
        for name in fixtures():
            text = fixture(name)
            for how, written in (('as it is', text), ('refolded', refolded(text)), ('reordered', reordered(text))):
                with self.subTest(fixture=name, written=how):
                    self.assertEqual(found(text, written), [])


class Differences(unittest.TestCase):
    def test_the_same_property_written_another_way_is_no_difference(self):
        for name, before, after in SAME:
            with self.subTest(fixture=name, exported=after):
                text = fixture(name)
                self.assertEqual(found(text, edited(text, [(before, after)])), [])

    def test_each_change_is_found_under_its_component_and_property(self):
        for name, replacements, expected in CHANGED:
            with self.subTest(fixture=name, change=replacements):
                text = fixture(name)
                self.assertEqual(found(text, edited(text, replacements)), sorted(expected))


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix='pelm-compare-')
        self.original = self.write('original.ics', fixture('web-weekly-series.ics'))
        self.exported = self.write('exported.ics', edited(fixture('web-weekly-series.ics'), [
            ('SEQUENCE:1', 'SEQUENCE:2'), ('SUMMARY:Weekly stand-up\r\n', 'SUMMARY:Stand-up\r\n')]))

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, 'w', encoding='utf-8', newline='') as f:
            f.write(text)
        return path

    def run_comparer(self, *args, exported=None):
        return subprocess.run([sys.executable, COMPARER, self.original, exported or self.exported, *args],
                              capture_output=True, text=True)

    def test_allowances_decide_the_status(self):
        cases = [
            ([], 1),
            (['--allow', 'sequence'], 1),
            (['--allow', 'sequence', '--changed', f'{SERIES}:SUMMARY'], 0),
            (['--allow', 'SEQUENCE', '--changed', f'{OVERRIDE}:SUMMARY'], 1),
            (['--changed', f'{SERIES}:SUMMARY', f'{SERIES}:SEQUENCE', '--exact'], 0),
            (['--changed', f'{SERIES}:SUMMARY', f'{SERIES}:SEQUENCE', f'{SERIES}:LOCATION', '--exact'], 1),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                run = self.run_comparer(*args)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)

    def test_each_difference_is_printed_with_both_lines(self):
        run = self.run_comparer('--allow', 'SEQUENCE')
        self.assertIn(f'{SERIES}: SEQUENCE changed (allowed): SEQUENCE:1\n    now SEQUENCE:2', run.stdout)
        self.assertIn(f'{SERIES}: SUMMARY changed: SUMMARY:Weekly stand-up\n    now SUMMARY:Stand-up', run.stdout)

    def test_the_list_names_exactly_the_differing_properties(self):
        run = self.run_comparer('--list')
        self.assertEqual(run.stdout, f'{SERIES}:SEQUENCE\n{SERIES}:SUMMARY\n')
        self.assertEqual(self.run_comparer('--list', exported=self.original).stdout, '')

    def test_a_file_the_reader_refuses_is_an_error(self):
        broken = self.write('broken.ics', fixture('web-weekly-series.ics').replace('END:VCALENDAR\r\n', ''))
        run = self.run_comparer(exported=broken)
        self.assertEqual(run.returncode, 2, run.stdout)
        self.assertIn('compare_components:', run.stderr)


if __name__ == '__main__':
    unittest.main()
