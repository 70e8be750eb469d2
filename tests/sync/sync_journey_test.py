#!/usr/bin/python3
"""pelm --sync between pelm's screens and a CalDAV/CardDAV server, through
vdirsyncer and the two local folders, as a user runs it:

    vdirsyncer sync && pelm --sync && vdirsyncer sync

Records made in pelm (on its screens, and a phone's card and a weekly
series imported) reach the server; an event edited, one deleted and one
added on the server, a card's e-mail changed there and an event made with
`khal new` reach pelm's records and its screen; an entry edited and one
deleted on pelm's screens reach the server; and a sync with nothing
changed writes nothing. khal and khard read the folders pelm wrote.

    sync_journey_test.py PELM MANAGER_MDB

Exits with dav_harness.SKIP when radicale, vdirsyncer, khal, khard, tmux or
sqlite3 is not installed."""
import datetime
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dav_harness  # noqa: E402
from dav_harness import find_local, local_items  # noqa: E402

PELM, MANAGER = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
TODAY = datetime.date.today()
# A guard against a hang only: the screen is waited for, never slept on.
PATIENCE = 60


def day(offset):
    return TODAY + datetime.timedelta(days=offset)


def typed(date):
    """A date as pelm's date fields take it: MMDDYYYY."""
    return date.strftime('%m%d%Y')


class Terminal:
    """pelm in a tmux server of the test's own (its own socket and
    TMUX_TMPDIR), 80 x 25; the server goes with close()."""
    started = 0

    def __init__(self, sandbox, cwd, *args):
        Terminal.started += 1
        self.env = sandbox.env(TMUX_TMPDIR=sandbox.path('tmux'), TERM='xterm-256color')
        os.makedirs(self.env['TMUX_TMPDIR'], exist_ok=True)
        self.socket = f'pelm-journey-{os.getpid()}-{Terminal.started}'
        # The pane stays when pelm ends, so that its end can be seen.
        config = sandbox.write('tmux.conf', 'set -g remain-on-exit on\n')
        command = ' '.join(["'" + a + "'" for a in (PELM, *args)])
        self.tmux('-f', config, 'new-session', '-d', '-s', 'j', '-x', '80', '-y', '25', '-c', cwd, command)

    def tmux(self, *args):
        return subprocess.run(['/usr/bin/tmux', '-L', self.socket, *args], env=self.env, check=True,
                              capture_output=True, text=True, timeout=PATIENCE).stdout

    def keys(self, *keys):
        self.tmux('send-keys', '-t', 'j', *keys)

    def text(self, text):
        self.tmux('send-keys', '-t', 'j', '-l', text)

    def rows(self):
        return self.tmux('capture-pane', '-p', '-t', 'j').split('\n')

    def wait(self, row, text):
        """Waits until row `row` (1-based; None: any row) shows `text`;
        the screen when it does not within the guard."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            rows = self.rows()
            if any(text in r for r in (rows if row is None else rows[row - 1:row])):
                return rows
            if self.dead():
                break
            time.sleep(0.05)
        raise AssertionError(f"row {row} never showed {text!r}:\n" + "\n".join(map(repr, self.rows())))

    def dead(self):
        return self.tmux('display-message', '-p', '-t', 'j', '#{pane_dead}').strip() == '1'

    def ended(self):
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            if self.dead():
                return True
            time.sleep(0.05)
        return False

    def close(self):
        subprocess.run(['/usr/bin/tmux', '-L', self.socket, 'kill-server'], env=self.env, capture_output=True)


SERIES = '\r\n'.join([
    'BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Example//Web calendar//EN',
    'BEGIN:VEVENT', 'UID:standup-journey@example.org', 'DTSTAMP:20261201T090000Z',
    f'DTSTART:{day(-7):%Y%m%d}T083000Z', 'DURATION:PT15M', 'RRULE:FREQ=WEEKLY;COUNT=8',
    'SUMMARY:Stand-up', 'LOCATION:Room 2.07', 'END:VEVENT', 'END:VCALENDAR', ''])
PHONE_CARD = '\r\n'.join([
    'BEGIN:VCARD', 'VERSION:3.0', 'UID:anna-journey-1', 'N:Berger;Anna;;;', 'FN:Anna Berger',
    'EMAIL;TYPE=HOME:anna.berger@example.org', 'TEL;TYPE=CELL:+1 415 555 0132', 'END:VCARD', ''])


def lunch():
    return '\r\n'.join([
        'BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Example//Phone//EN',
        'BEGIN:VEVENT', 'UID:lunch-journey@example.org', 'DTSTAMP:20261201T090000Z',
        f'DTSTART:{day(3):%Y%m%d}T120000Z', f'DTEND:{day(3):%Y%m%d}T130000Z', 'SUMMARY:Lunch with Tom',
        'END:VEVENT', 'END:VCALENDAR', ''])


def uid_of(text):
    return next(iter(dav_harness.uids(text)))


class Journey(unittest.TestCase):
    def setUp(self):
        self.peers = dav_harness.Peers().__enter__()
        self.addCleanup(self.peers.close)
        self.sandbox = self.peers.sandbox
        self.data = self.sandbox.path('pelm')
        os.makedirs(self.data)
        shutil.copy(MANAGER, os.path.join(self.data, 'Manager.MDB'))

    def pelm(self, *args, expect=0):
        done = subprocess.run([PELM, *args], cwd=self.data, env=self.sandbox.env(), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=dav_harness.PATIENCE)
        self.assertEqual(done.returncode, expect, done.stdout + done.stderr)
        return done.stderr

    def sync(self):
        return self.pelm('--sync', '--calendar-folder', self.peers.calendar_folder,
                         '--contacts-folder', self.peers.contacts_folder)

    def screens(self, *args):
        terminal = Terminal(self.sandbox, self.data, *args)
        self.addCleanup(terminal.close)
        return terminal

    def rows(self, query):
        with sqlite3.connect(f'file:{os.path.join(self.data, "Calendar.MDB")}?mode=ro', uri=True) as db:
            return [r for r in db.execute(query)]

    def events(self):
        return sorted(r[0] for r in self.rows('SELECT DISTINCT EVENT FROM Time'))

    def comments_of(self, name):
        with sqlite3.connect(f'file:{os.path.join(self.data, "Names.MDB")}?mode=ro', uri=True) as db:
            return ' '.join(' '.join(filter(None, r))
                            for r in db.execute('SELECT COMMENT1, COMMENT2, COMMENT3 FROM Names WHERE NAME = ?', (name,)))

    def add_entries(self):
        """Three entries typed on the appointment screen."""
        t = self.screens('A')
        t.wait(1, ' Edit ')
        t.keys('F3')
        t.wait(1, ' Add ')
        for date, at, event in ((day(0), '9.00a', 'Dentist'), (day(1), '10.00a', 'Barber'),
                                (day(2), '2.00p', 'Review')):
            t.text(typed(date))
            t.keys('Enter')
            t.text(at)
            t.keys('Enter')
            t.text('1.00')
            t.keys('Enter', 'Enter', 'Enter')
            t.text(event)
            t.wait(12, event)
            t.keys('F7')
            deadline = time.monotonic() + PATIENCE
            while event in t.rows()[11] and time.monotonic() < deadline:
                time.sleep(0.05)
        t.keys('F1')
        self.assertTrue(t.ended())

    def add_card(self):
        t = self.screens('N')
        t.wait(1, 'Edit   Full Name')
        t.keys('F3')
        t.wait(1, 'Add')
        t.text('Ann *Lee')
        t.keys('Enter')
        t.wait(2, 'Ann Lee')
        t.keys('F7')
        deadline = time.monotonic() + PATIENCE
        while 'Ann Lee' in t.rows()[1] and time.monotonic() < deadline:
            time.sleep(0.05)
        t.keys('F1')
        self.assertTrue(t.ended())

    def edit_and_delete_on_the_screens(self):
        """Review gets a new event text; Lunch, added on the server, is
        deleted with F10."""
        t = self.screens('A')
        t.wait(1, ' Edit ')
        for date, event in ((day(2), 'Review'), (day(3), 'Lunch with Tom')):
            t.text(typed(date))
            t.keys('Enter', 'Enter', 'F9')
            t.wait(12, event)
            if event == 'Review':
                t.keys('Enter', 'Enter', 'Enter', 'Enter', 'Enter')
                t.text('Review of the year')
                t.wait(12, 'Review of the year')
                t.keys('F7')
            else:
                t.keys('F10')
            deadline = time.monotonic() + PATIENCE
            while event in t.rows()[11] and time.monotonic() < deadline:
                time.sleep(0.05)
        t.keys('F1')
        self.assertTrue(t.ended())

    def test_the_server_and_pelm_see_each_others_changes(self):
        peers, server = self.peers, self.peers.server
        # Records made in pelm, and what other programs gave it.
        self.add_entries()
        self.add_card()
        for name, text in (('series.ics', SERIES), ('phone.vcf', PHONE_CARD)):
            path = self.sandbox.write(name, text)
            self.pelm('--import', path)

        said = self.sync()
        self.assertIn('new in pelm: file written', said)
        self.assertEqual(len(local_items(peers.calendar_folder)), 4, said)
        self.assertEqual(len(local_items(peers.contacts_folder)), 2, said)
        peers.sync()
        self.assertEqual(len(server.list(peers.calendar)), 4)
        self.assertEqual(len(server.list(peers.contacts)), 2)

        # khal and khard read what pelm wrote: the series as one repeating
        # event (one file, every occurrence with the repeat symbol).
        shown = peers.khal('list', '--format', '{title}{repeat-symbol}', f'{day(-7):%Y-%m-%d}', '30d').stdout
        for event in ('Dentist', 'Barber', 'Review'):
            self.assertIn(event, shown)
        standups = [line for line in shown.splitlines() if line.startswith('Stand-up')]
        self.assertGreaterEqual(len(standups), 4, shown)
        self.assertTrue(all(line != 'Stand-up' for line in standups), shown)
        self.assertEqual(sum('Stand-up' in t for t in local_items(peers.calendar_folder).values()), 1)
        listed = peers.khard('list').stdout
        self.assertIn('Ann Lee', listed)
        self.assertIn('Anna Berger', listed)

        # On the server: an event edited, one deleted, one added, a card's
        # e-mail changed; and one made with khal in the local folder.
        dentist = server.find(peers.calendar, uid_of(local_items(peers.calendar_folder)[
            find_local_text(peers.calendar_folder, 'SUMMARY:Dentist')]))
        server.put(peers.calendar, dentist.rsplit('/', 1)[1],
                   server.get(dentist).replace('SUMMARY:Dentist', 'SUMMARY:Dentist (moved to ten)'))
        barber = server.find(peers.calendar, uid_of(local_items(peers.calendar_folder)[
            find_local_text(peers.calendar_folder, 'SUMMARY:Barber')]))
        server.delete(barber)
        server.put(peers.calendar, 'lunch.ics', lunch())
        anna = server.find(peers.contacts, 'anna-journey-1')
        server.put(peers.contacts, anna.rsplit('/', 1)[1],
                   server.get(anna).replace('anna.berger@example.org', 'anna@berger.example'))
        peers.khal('new', '-a', 'pelm', f'{day(4):%Y-%m-%d}', '16:00', '17:00', 'Made with khal')
        peers.sync()

        said = self.sync()
        self.assertIn('event "Dentist (moved to ten)": changed in the folder: updated in pelm', said)
        self.assertIn('removed from the folder: removed from pelm', said)
        self.assertIn('event "Lunch with Tom": new in the folder: added to pelm', said)
        self.assertIn('event "Made with khal": new in the folder: added to pelm', said)
        self.assertEqual(self.events(), ['Dentist (moved to ten)', 'Lunch with Tom', 'Made with khal', 'Review',
                                         'Stand-up'])
        self.assertIn('anna@berger.example', self.comments_of('Anna Berger'))
        self.assertNotIn('anna.berger@example.org', self.comments_of('Anna Berger'))
        # The screen shows it too: today's activities hold the edited entry.
        t = self.screens('V')
        t.wait(7, 'Scheduled Events')
        t.wait(None, '9:00 A. M.      Dentist (moved to ten)')
        t.wait(None, 'Do you wish to make an appointment ?')
        t.text('n')
        self.assertTrue(t.ended())

        # Edited and deleted on pelm's screens, to the server.
        self.edit_and_delete_on_the_screens()
        said = self.sync()
        self.assertIn('event "Review of the year": changed in pelm: file written', said)
        self.assertIn('event "Lunch with Tom": deleted in pelm: file removed', said)
        peers.sync()
        texts = server.items(peers.calendar).values()
        self.assertTrue(any('SUMMARY:Review of the year' in t for t in texts))
        self.assertIsNone(server.find(peers.calendar, 'lunch-journey@example.org'))
        self.assertIsNotNone(server.find(peers.calendar, 'standup-journey@example.org'))

        # Nothing changed on either side: the sync writes nothing but its
        # account - no file, no page of the database.
        folders = {f: stats(f) for f in (peers.calendar_folder, peers.contacts_folder, self.data)}
        script = (f"'{PELM}' --sync --calendar-folder '{peers.calendar_folder}' "
                  f"--contacts-folder '{peers.contacts_folder}' 2>'{self.sandbox.path('said')}'; "
                  "status=$?; grep '^wchar' /proc/$$/io; exit $status")
        done = subprocess.run(['/bin/sh', '-c', script], cwd=self.data, env=self.sandbox.env(),
                              capture_output=True, text=True, timeout=dav_harness.PATIENCE)
        with open(self.sandbox.path('said')) as f:
            said = f.read()
        self.assertEqual(done.returncode, 0, said)
        self.assertEqual(said.count('nothing changed'), 2, said)
        if not os.environ.get('PELM_SANITIZED'):
            # (A sanitized build's runtime writes to pipes of its own, its
            # checks of memory: there the files' stats below tell.)
            self.assertEqual(int(done.stdout.split()[1]), len(said.encode()), said)
        self.assertEqual({f: stats(f) for f in folders}, folders)


def find_local_text(folder, text):
    return next(name for name, content in local_items(folder).items() if text in content)


def stats(folder):
    """Each file's name, size, modification time and inode."""
    return sorted((e.name, e.stat().st_size, e.stat().st_mtime_ns, e.stat().st_ino) for e in os.scandir(folder))


if __name__ == '__main__':
    missing = dav_harness.missing_programs() + [p for p in ('tmux', 'sqlite3')
                                                if shutil.which(p, path='/usr/bin:/bin') is None]
    if missing:
        print(f'skipped: {", ".join(missing)} not installed (scripts/deps.sh installs them)')
        sys.exit(dav_harness.SKIP)
    unittest.main(argv=sys.argv[:1])
