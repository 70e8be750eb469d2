#!/usr/bin/python3
"""What pelm exports of files in the shape of real programs', read by the
programs users read them with: khard finds the e-mail addresses, the
birthday and the mobile of a phone's card; khal shows a web calendar's
weekly series as one repeating event, with its location and its hour in
another zone; calcurse and abook read both exports.

Usage: real_readers_test.py PELM FIXTURES (the lossless fixtures); exits
77 (skipped) when khal, khard, calcurse or abook is missing."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'sync'))
import dav_harness  # noqa: E402

PELM, FIXTURES = sys.argv[1], sys.argv[2]


def exported(fixture, kind, tz='America/Chicago'):
    """The export of a data directory into which `fixture` was imported."""
    data = tempfile.mkdtemp(prefix='pelm-readers-')
    env = dict(os.environ, TZ=tz)
    subprocess.run([PELM, '--dir', data, '--import', os.path.join(FIXTURES, fixture)], check=True, env=env,
                   capture_output=True)
    out = subprocess.run([PELM, '--dir', data, '--export', kind], check=True, env=env, capture_output=True)
    shutil.rmtree(data)
    return out.stdout.decode('utf-8')


class RealReaders(unittest.TestCase):
    def setUp(self):
        self.sandbox = dav_harness.Sandbox(tz='America/New_York')

    def tearDown(self):
        self.sandbox.cleanup()

    def test_khard_finds_the_phones_card_whole(self):
        folder = self.sandbox.path('contacts')
        dav_harness.vdir_from_file(exported('phone-3.0.vcf', 'vcard'), folder)
        emails = dav_harness.khard(self.sandbox, {'pelm': folder}, 'email', '--parsable').stdout
        self.assertIn('anna.berger@example.org', emails)
        self.assertIn('a.berger@example.com', emails)
        shown = dav_harness.khard(self.sandbox, {'pelm': folder}, 'show', 'Berger').stdout
        self.assertIn('Birthday: 03/14/87', shown)
        self.assertRegex(shown, r'(?i)cell.*415 555 0132')

    def test_khal_shows_the_series_as_one_repeating_event_at_its_hour(self):
        folder = self.sandbox.path('calendar')
        dav_harness.vdir_from_file(exported('web-weekly-series.ics', 'ical'), folder)
        self.assertEqual(len(os.listdir(folder)), 1, 'one file: the event with its override')
        listed = dav_harness.khal(self.sandbox, {'pelm': folder}, 'list', '--format',
                                  '{start} {title} {location} {repeat-symbol}', '2026-03-02', '1d').stdout
        # 9:30 in Berlin on 2 March 2026 is 3:30 in New York.
        self.assertIn('2026-03-02 03:30 Weekly stand-up Room 2.07', listed)
        self.assertIn('⟳', listed)

    def test_calcurse_and_abook_read_both_exports(self):
        ics = self.sandbox.write('cal.ics', exported('location-attendees.ics', 'ical'))
        data = self.sandbox.path('calcurse')
        os.makedirs(data)
        done = self.sandbox.run(['/usr/bin/calcurse', '-D', data, '-C', data, '-i', ics])
        self.assertIn('0 skipped', done.stdout + done.stderr)
        vcf = self.sandbox.write('cards.vcf', exported('phone-3.0.vcf', 'vcard'))
        book = self.sandbox.run(['/usr/bin/abook', '--convert', '--informat', 'vcard', '--infile', vcf,
                                 '--outformat', 'abook']).stdout
        self.assertIn('name=Anna Berger', book)
        self.assertIn('anna.berger@example.org', book)


if __name__ == '__main__':
    if dav_harness.missing_programs(('khal', 'khard', 'calcurse', 'abook')):
        sys.exit(dav_harness.SKIP)
    unittest.main(argv=sys.argv[:1])
