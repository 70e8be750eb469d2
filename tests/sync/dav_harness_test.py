#!/usr/bin/python3
"""The sync harness against the real programs: an event made on the server
reaches the local folder, an edit of the local file reaches the server, a
deletion on the server empties the folder; a card goes the other way; the
server ends with the `with` block, also when it ends by an error; khal and
khard read what vdirsyncer wrote, and an export's file laid out as a vdir.

Exits with dav_harness.SKIP when radicale or vdirsyncer is not installed."""
import os
import socket
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dav_harness  # noqa: E402
from dav_harness import find_local, local_items, remove_local, write_local  # noqa: E402

LOSSLESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'exchange', 'fixtures', 'lossless')
# No developer's settings reach the test, nor those of the programs it runs.
os.environ['HOME'] = os.environ['XDG_CONFIG_HOME'] = tempfile.mkdtemp(prefix='pelm-harness-home-')

EVENT = '\r\n'.join([
    'BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//PELM tests//harness//EN',
    'BEGIN:VEVENT', 'UID:standup-1@example.org', 'DTSTAMP:20260301T090000Z',
    'DTSTART:20260302T090000Z', 'DTEND:20260302T093000Z', 'RRULE:FREQ=WEEKLY;COUNT=4',
    'SUMMARY:Stand-up', 'LOCATION:Room 2.07', 'END:VEVENT', 'END:VCALENDAR', ''])
CARD = '\r\n'.join([
    'BEGIN:VCARD', 'VERSION:3.0', 'UID:anna-berger-1', 'N:Berger;Anna;;;', 'FN:Anna Berger',
    'EMAIL;TYPE=HOME:anna.berger@example.org', 'EMAIL;TYPE=WORK:a.berger@example.com',
    'TEL;TYPE=CELL:+1 415 555 0132', 'END:VCARD', ''])
OTHER_EVENT = EVENT.replace('standup-1@', 'review-1@').replace('Stand-up', 'Review')
OTHER_CARD = CARD.replace('anna-berger-1', 'tom-becker-1').replace('Berger;Anna', 'Becker;Tom') \
    .replace('Anna Berger', 'Tom Becker')


def lossless(name):
    with open(os.path.join(LOSSLESS, name), encoding='utf-8') as f:
        return f.read()


def listening(port):
    try:
        socket.create_connection(('127.0.0.1', port), timeout=1).close()
        return True
    except OSError:
        return False


# Each case keeps a second item on both sides: vdirsyncer refuses to sync a
# side that was emptied completely (unless told --force-delete).
class Harness(unittest.TestCase):
    def test_an_event_travels_both_ways_and_its_deletion_follows(self):
        with dav_harness.Peers() as peers:
            peers.server.put(peers.calendar, 'other.ics', OTHER_EVENT)
            peers.server.put(peers.calendar, 'from-the-phone.ics', EVENT)
            peers.sync()
            name = find_local(peers.calendar_folder, 'standup-1@example.org')
            self.assertIsNotNone(name, local_items(peers.calendar_folder))
            self.assertIn('SUMMARY:Stand-up', local_items(peers.calendar_folder)[name])

            write_local(peers.calendar_folder, name,
                        local_items(peers.calendar_folder)[name].replace('Stand-up', 'Stand-up (short)'))
            peers.sync()
            href = peers.server.find(peers.calendar, 'standup-1@example.org')
            self.assertIn('SUMMARY:Stand-up (short)', peers.server.get(href))

            peers.server.delete(href)
            peers.sync()
            self.assertIsNone(find_local(peers.calendar_folder, 'standup-1@example.org'))
            self.assertIsNotNone(find_local(peers.calendar_folder, 'review-1@example.org'))

    def test_a_card_made_locally_reaches_the_server_and_its_removal_follows(self):
        with dav_harness.Peers() as peers:
            write_local(peers.contacts_folder, 'tom.vcf', OTHER_CARD)
            write_local(peers.contacts_folder, 'anna.vcf', CARD)
            peers.sync()
            href = peers.server.find(peers.contacts, 'anna-berger-1')
            self.assertIsNotNone(href, peers.server.items(peers.contacts))

            peers.server.put(peers.contacts, href.rsplit('/', 1)[1],
                             peers.server.get(href).replace('a.berger@example.com', 'anna@example.com'))
            peers.sync()
            self.assertIn('anna@example.com', local_items(peers.contacts_folder)['anna.vcf'])

            remove_local(peers.contacts_folder, 'anna.vcf')
            peers.sync()
            self.assertIsNone(peers.server.find(peers.contacts, 'anna-berger-1'))
            self.assertIsNotNone(peers.server.find(peers.contacts, 'tom-becker-1'))

    def test_the_server_ends_with_the_block_also_when_it_ends_by_an_error(self):
        for failing in (False, True):
            with self.subTest(failing=failing):
                try:
                    with dav_harness.Peers() as peers:
                        process, port, root = peers.radicale.process, peers.radicale.port, peers.sandbox.root
                        self.assertTrue(listening(port))
                        if failing:
                            raise RuntimeError('a failing test')
                except RuntimeError:
                    pass
                self.assertIsNotNone(process.poll())
                self.assertFalse(listening(port))
                self.assertFalse(os.path.exists(root))


@unittest.skipIf(dav_harness.missing_programs(('khal', 'khard')), 'khal or khard is not installed')
class Readers(unittest.TestCase):
    def test_khal_shows_a_synced_series_at_its_hour_in_the_sandbox_zone(self):
        with dav_harness.Peers(tz='Europe/Berlin') as peers:
            peers.server.put(peers.calendar, 'standup.ics', EVENT)
            peers.sync()
            shown = peers.khal('list', '--format', '{start} {title} [{location}]{repeat-symbol}',
                               '2026-03-01', '30d').stdout
            self.assertIn('2026-03-02 10:00 Stand-up [Room 2.07]', shown)
            self.assertEqual(shown.count('Stand-up'), 4, shown)
            self.assertNotIn('2026-03-30', shown)

    def test_khard_lists_a_synced_card_and_finds_its_emails(self):
        with dav_harness.Peers() as peers:
            peers.server.put(peers.contacts, 'anna.vcf', CARD)
            peers.sync()
            self.assertIn('Anna Berger', peers.khard('list').stdout)
            emails = peers.khard('email', '--parsable').stdout
            self.assertIn('anna.berger@example.org\tAnna Berger', emails)
            self.assertIn('a.berger@example.com\tAnna Berger', emails)

    def test_an_exported_file_laid_out_as_a_vdir_is_read_whole(self):
        sandbox = dav_harness.Sandbox(tz='Europe/Berlin')
        self.addCleanup(sandbox.cleanup)
        calendar, contacts = sandbox.path('calendar'), sandbox.path('contacts')
        self.assertEqual(dav_harness.vdir_from_file(lossless('web-weekly-series.ics'), calendar),
                         ['2k9f7s1v4q8m0c6d3b5n7h1j2l_google.com.ics'])
        cards = ''.join(map(lossless, ('gmail-one-blob.vcf', 'phone-3.0.vcf', 'phones-international.vcf')))
        self.assertEqual(sorted(dav_harness.vdir_from_file(cards, contacts)),
                         ['7d3c9b2e-51a4-4f0e-9c1d-2b8e6f0a4c17.vcf', 'b5c2e8f1-7a3d-4c9b-8e6f-1a2b3c4d5e6f.vcf',
                          'item-1.vcf', 'item-2.vcf'])

        shown = dav_harness.khal(sandbox, {'team': calendar}, 'list', '--format', '{start} {title}',
                                 '2026-03-01', '60d').stdout
        self.assertIn('2026-03-17 14:00 Weekly stand-up (moved to Tuesday)', shown)
        for gone in ('2026-03-16', '2026-04-06', '2026-05-04'):
            self.assertNotIn(gone, shown)
        self.assertEqual(shown.count('Weekly stand-up'), 8, shown)
        # khard leaves out a card without UID (it says so on stderr).
        emails = dav_harness.khard(sandbox, {'cards': contacts}, 'email', '--parsable').stdout
        for address in ('anna.berger@example.org', 'a.berger@example.com', 'chen.jing@example.de'):
            self.assertIn(address, emails)

if __name__ == '__main__':
    missing = dav_harness.missing_programs(('radicale', 'vdirsyncer'))
    if missing:
        print(f'skipped: {", ".join(missing)} not installed (scripts/deps.sh installs them)')
        sys.exit(dav_harness.SKIP)
    unittest.main()
