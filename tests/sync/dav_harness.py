#!/usr/bin/python3
"""The peers of a folder sync, for tests: Debian's radicale as the CalDAV
and CardDAV server, vdirsyncer between it and two local vdir folders, and
khal and khard reading those folders.

    with dav_harness.Peers() as peers:              # server up, folders synced
        peers.server.put(peers.calendar, 'meeting.ics', EVENT)
        peers.sync()                                # vdirsyncer sync
        name = dav_harness.find_local(peers.calendar_folder, 'meeting-1')
        dav_harness.write_local(peers.calendar_folder, name, EDITED)
        peers.sync()
        peers.server.items(peers.calendar)          # {href: text}
        peers.khal('list', '2026-03-01', '7d')

Everything runs in a sandbox: a temporary folder that is HOME,
XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_STATE_HOME of every
program started here, with a configuration of the harness's own for each,
so that no user's settings reach a test and none are touched. radicale
listens on 127.0.0.1 only, on a free port, with its storage in the sandbox
and no authentication; it is stopped by the pid it was started with, when
the `with` block ends, at exit, and (through the parent-death signal) when
the test itself is killed.

A test that needs these programs calls missing_programs() first and exits
with SKIP (CTest's SKIP_RETURN_CODE) when any is missing."""
import atexit
import ctypes
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ElementTree

SKIP = 77
# What a program run here may take before the harness gives up on it: a
# guard against a hang, far above what any step needs.
PATIENCE = 120
PROGRAMS = ('radicale', 'vdirsyncer', 'khal', 'khard')
RADICALE_STARTS = 5


def missing_programs(names=PROGRAMS):
    return [n for n in names if shutil.which(n, path='/usr/bin:/bin') is None]


class HarnessError(Exception):
    pass


# ---- the sandbox -----------------------------------------------------------------

class Sandbox:
    """A temporary home for the programs a test starts; removed by cleanup()."""

    def __init__(self, tz='UTC'):
        self.root = tempfile.mkdtemp(prefix='pelm-peers-')
        self.tz = tz
        for sub in ('home', 'config', 'data', 'cache', 'state'):
            os.mkdir(os.path.join(self.root, sub))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def env(self, **extra):
        env = {'PATH': '/usr/bin:/bin', 'LANG': 'C.UTF-8', 'LC_ALL': 'C.UTF-8', 'TZ': self.tz,
               'HOME': self.path('home'), 'XDG_CONFIG_HOME': self.path('config'),
               'XDG_DATA_HOME': self.path('data'), 'XDG_CACHE_HOME': self.path('cache'),
               'XDG_STATE_HOME': self.path('state')}
        env.update(extra)
        return env

    def write(self, relative, text):
        path = self.path(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        return path

    def run(self, args, check=True, **extra_env):
        """Runs a program to its end without standard input; raises
        HarnessError with its output when it fails and `check` is set."""
        done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              env=self.env(**extra_env), cwd=self.path('home'), timeout=PATIENCE)
        if check and done.returncode != 0:
            raise HarnessError(f'{" ".join(args)} ended with status {done.returncode}:\n'
                               f'{done.stdout}{done.stderr}')
        return done

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


# ---- the server ------------------------------------------------------------------

def _die_with_parent():
    """In the child before exec: a SIGTERM when the test process ends, so
    that a killed test leaves no server behind."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Radicale:
    """Debian's radicale on 127.0.0.1, its storage and log in the sandbox."""

    def __init__(self, sandbox):
        self.sandbox = sandbox
        self.storage = sandbox.path('radicale', 'storage')
        self.log = sandbox.path('radicale', 'log')
        self.process = None
        self.port = None

    @property
    def url(self):
        return f'http://127.0.0.1:{self.port}'

    def start(self):
        """Starts the server and returns once it accepts connections. A port
        taken by another program between the choice and the bind costs one
        more try with another."""
        os.makedirs(self.storage, exist_ok=True)
        for _ in range(RADICALE_STARTS):
            self.port = _free_port()
            config = self.sandbox.write('radicale/config', (
                f'[server]\nhosts = 127.0.0.1:{self.port}\n'
                '[auth]\ntype = none\n'
                '[rights]\ntype = owner_only\n'
                f'[storage]\nfilesystem_folder = {self.storage}\n'
                '[web]\ntype = none\n'
                '[logging]\nlevel = info\n'))
            with open(self.log, 'w') as log:
                # -C replaces /etc/radicale/config and the user's own.
                self.process = subprocess.Popen(['/usr/bin/radicale', '-C', config], stdin=subprocess.DEVNULL,
                                                stdout=log, stderr=subprocess.STDOUT, env=self.sandbox.env(),
                                                preexec_fn=_die_with_parent)
            if self._wait_until_listening():
                return self
            self.process.wait()
            if 'in use' not in self.log_text():
                break
        raise HarnessError(f'radicale did not start:\n{self.log_text()}')

    def _wait_until_listening(self):
        """Polls the port until the server answers (True) or ends (False)."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                socket.create_connection(('127.0.0.1', self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.02)
        raise HarnessError(f'radicale took longer than {PATIENCE} s to listen:\n{self.log_text()}')

    def log_text(self):
        with open(self.log, errors='replace') as f:
            return f.read()

    def stop(self):
        """Ends the server this object started (by its pid) and reaps it."""
        if self.process is None or self.process.poll() is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class DavServer:
    """Plain HTTP on the server's collections, as a phone or a web calendar
    would change them: PUT, GET, DELETE and a listing."""

    CONTENT_TYPES = {'.ics': 'text/calendar; charset=utf-8', '.vcf': 'text/vcard; charset=utf-8'}

    def __init__(self, url):
        self.url = url

    def request(self, method, path, body=None, headers=None):
        """Returns (status, headers, text); an HTTP error status is returned
        too, not raised."""
        data = body.encode('utf-8') if isinstance(body, str) else body
        request = urllib.request.Request(self.url + path, data=data, method=method, headers=headers or {})
        try:
            with urllib.request.urlopen(request, timeout=PATIENCE) as response:
                return response.status, response.headers, response.read().decode('utf-8')
        except urllib.error.HTTPError as e:
            return e.code, e.headers, e.read().decode('utf-8', 'replace')

    def _expect(self, statuses, method, path, body=None, headers=None):
        status, reply_headers, text = self.request(method, path, body, headers)
        if status not in statuses:
            raise HarnessError(f'{method} {path}: {status} {text}')
        return reply_headers, text

    def make_collection(self, path):
        self._expect({201}, 'MKCOL', path)

    def make_calendar(self, path):
        self._expect({201}, 'MKCALENDAR', path)

    def make_address_book(self, path):
        body = ('<?xml version="1.0" encoding="utf-8"?>'
                '<D:mkcol xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:set><D:prop>'
                '<D:resourcetype><D:collection/><C:addressbook/></D:resourcetype>'
                '</D:prop></D:set></D:mkcol>')
        self._expect({201}, 'MKCOL', path, body, {'Content-Type': 'application/xml; charset=utf-8'})

    def put(self, collection, name, text):
        """Adds or replaces the item `name` in `collection`; returns its href."""
        href = collection + urllib.parse.quote(name)
        content_type = self.CONTENT_TYPES[os.path.splitext(name)[1]]
        self._expect({200, 201, 204}, 'PUT', href, text, {'Content-Type': content_type})
        return href

    def get(self, href):
        """The item's text, or None when there is none."""
        status, _, text = self.request('GET', href)
        if status == 404:
            return None
        if status != 200:
            raise HarnessError(f'GET {href}: {status} {text}')
        return text

    def delete(self, href):
        self._expect({200, 204}, 'DELETE', href)

    def list(self, collection):
        """{href: etag} of the items in the collection."""
        body = '<?xml version="1.0"?><D:propfind xmlns:D="DAV:"><D:prop><D:getetag/></D:prop></D:propfind>'
        _, text = self._expect({207}, 'PROPFIND', collection, body,
                               {'Depth': '1', 'Content-Type': 'application/xml; charset=utf-8'})
        found = {}
        for response in ElementTree.fromstring(text).iter('{DAV:}response'):
            href = urllib.parse.unquote(response.findtext('{DAV:}href'))
            if href.rstrip('/') != collection.rstrip('/'):
                found[href] = response.findtext('.//{DAV:}getetag')
        return found

    def items(self, collection):
        """{href: text} of the items in the collection."""
        return {href: self.get(href) for href in self.list(collection)}

    def find(self, collection, uid):
        """The href of the item whose UID is `uid`, or None."""
        return next((href for href, text in self.items(collection).items() if uid in uids(text)), None)


# ---- local vdir folders --------------------------------------------------------

def uids(text):
    """The UIDs a calendar or card text holds (unfolded)."""
    unfolded = re.sub(r'\r?\n[ \t]', '', text)
    return set(re.findall(r'(?im)^UID[^:\r\n]*:(.*?)\r?$', unfolded))


def local_items(folder):
    """{file name: text} of a vdir folder's items (not its hidden files)."""
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not name.startswith('.') and os.path.isfile(path):
            with open(path, encoding='utf-8') as f:
                found[name] = f.read()
    return found


def find_local(folder, uid):
    """The name of the file in the folder that holds `uid`, or None."""
    return next((name for name, text in local_items(folder).items() if uid in uids(text)), None)


def write_local(folder, name, text):
    """Writes an item as the vdir layout asks: a temporary file in the same
    folder, then renamed into place (so its inode changes, which is how
    vdirsyncer sees a change beside the modification time)."""
    descriptor, temporary = tempfile.mkstemp(dir=folder, prefix='.harness-', suffix='.tmp')
    with os.fdopen(descriptor, 'w', encoding='utf-8', newline='') as f:
        f.write(text)
    os.replace(temporary, os.path.join(folder, name))


def remove_local(folder, name):
    os.remove(os.path.join(folder, name))


def _blocks(lines):
    """The top-level BEGIN ... END blocks among `lines`, as (start, end)."""
    found, start, depth = [], 0, 0
    for i, line in enumerate(lines):
        if line.upper().startswith('BEGIN:'):
            start = i if depth == 0 else start
            depth += 1
        elif line.upper().startswith('END:'):
            depth -= 1
            if depth == 0:
                found.append((start, i + 1))
    return found


def vdir_from_file(text, folder):
    """Lays a file of several items out as a vdir folder, one file per UID
    (khal skips a file with two UIDs, khard reads only a file's first
    card); each calendar file gets the calendar's own properties and all
    its VTIMEZONEs. Returns the names written."""
    lines = re.split(r'\r?\n', re.sub(r'\r*\n|\r', '\n', text).rstrip('\n'))
    calendar = lines[0].upper().startswith('BEGIN:VCALENDAR')
    body = lines[1:-1] if calendar else lines
    spans = _blocks(body)
    header = body[:spans[0][0]] if spans else body
    blocks = [body[s:e] for s, e in spans]
    zones = [line for b in blocks if b[0].upper() == 'BEGIN:VTIMEZONE' for line in b]
    items = {}
    for number, block in enumerate(blocks, 1):
        if block[0].upper() != 'BEGIN:VTIMEZONE':
            found = uids('\n'.join(block))
            items.setdefault(min(found) if found else f'item-{number}', []).extend(block)
    os.makedirs(folder, exist_ok=True)
    names = []
    for key, item in items.items():
        name = re.sub(r'[^A-Za-z0-9._-]', '_', key) + ('.ics' if calendar else '.vcf')
        while name in names:
            name = '_' + name
        content = ['BEGIN:VCALENDAR', *header, *zones, *item, 'END:VCALENDAR'] if calendar else item
        write_local(folder, name, '\r\n'.join(content) + '\r\n')
        names.append(name)
    return names


# ---- vdirsyncer, khal and khard ---------------------------------------------------

def _quoted(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


class Vdirsyncer:
    """vdirsyncer with a configuration and a status folder in the sandbox:
    one CalDAV and one CardDAV pair, each between one server collection and
    one local folder (`collections = null`)."""

    def __init__(self, sandbox, server_url, pairs, conflict_resolution=None):
        """`pairs`: {name: (kind 'caldav' or 'carddav', collection path,
        local folder)}. `conflict_resolution` ('a wins' or 'b wins', the
        local side being a) goes into each pair; without it vdirsyncer
        reports an item changed on both sides and leaves both."""
        self.sandbox = sandbox
        lines = ['[general]', f'status_path = {_quoted(sandbox.path("vdirsyncer", "status"))}', '']
        for name, (kind, collection, folder) in pairs.items():
            lines += [f'[pair {name}]', f'a = "{name}_local"', f'b = "{name}_server"', 'collections = null']
            if conflict_resolution:
                lines.append(f'conflict_resolution = "{conflict_resolution}"')
            lines += ['', f'[storage {name}_local]', 'type = "filesystem"', f'path = {_quoted(folder)}',
                      f'fileext = "{".ics" if kind == "caldav" else ".vcf"}"', '',
                      f'[storage {name}_server]', f'type = "{kind}"', f'url = {_quoted(server_url + collection)}', '']
        self.config = sandbox.write('vdirsyncer/config', '\n'.join(lines))

    def run(self, *args, check=True):
        return self.sandbox.run(['/usr/bin/vdirsyncer', '-c', self.config, *args], check=check)

    def discover(self):
        return self.run('discover')

    def sync(self, *args):
        return self.run('sync', *args)


def khal(sandbox, folders, *args, check=True):
    """Runs khal on vdir folders ({calendar name: folder}) with a
    configuration written for them in the sandbox; times in the sandbox's TZ.
    For example khal(sandbox, {'pelm': folder}, 'list', '--format',
    '{start} {title} {location}', '2026-03-01', '30d')."""
    lines = ['[calendars]']
    for name, folder in folders.items():
        lines += [f'[[{name}]]', f'path = {folder}', 'type = calendar']
    lines += ['[default]', f'default_calendar = {next(iter(folders))}', 'highlight_event_days = False',
              '[locale]', f'local_timezone = {sandbox.tz}', f'default_timezone = {sandbox.tz}',
              'timeformat = %H:%M', 'dateformat = %Y-%m-%d', 'longdateformat = %Y-%m-%d',
              'datetimeformat = %Y-%m-%d %H:%M', 'longdatetimeformat = %Y-%m-%d %H:%M', 'firstweekday = 0',
              '[sqlite]', f'path = {sandbox.path("data", "khal", "khal.db")}']
    config = sandbox.write('config/khal/config', '\n'.join(lines) + '\n')
    return sandbox.run(['/usr/bin/khal', '-c', config, '--no-color', *args], check=check)


def khard(sandbox, folders, *args, check=True):
    """Runs khard on vdir folders ({address book name: folder}) with a
    configuration written for them in the sandbox; for example
    khard(sandbox, {'pelm': folder}, 'email', '--parsable')."""
    lines = ['[addressbooks]']
    for name, folder in folders.items():
        lines += [f'[[{name}]]', f'path = {folder}']
    lines += ['[general]', 'editor = /bin/false', 'merge_editor = /bin/false', 'default_action = list',
              '[contact table]', 'show_uids = yes', '[vcard]', 'skip_unparsable = no']
    config = sandbox.write('config/khard/khard.conf', '\n'.join(lines) + '\n')
    return sandbox.run(['/usr/bin/khard', '-c', config, *args], check=check)


# ---- all of it together -----------------------------------------------------------

class Peers:
    """A sandbox, radicale in it with a calendar and an address book, two
    local vdir folders and vdirsyncer between them, discovered and synced
    once. Stops the server and removes the sandbox when the `with` block
    ends, however it ends, or at the latest when the program exits."""

    USER = '/pelm/'

    def __init__(self, tz='UTC', conflict_resolution=None):
        self.tz = tz
        self.conflict_resolution = conflict_resolution
        self.sandbox = self.radicale = self.server = self.vdirsyncer = None

    def __enter__(self):
        atexit.register(self.close)
        try:
            self.sandbox = Sandbox(self.tz)
            self.radicale = Radicale(self.sandbox).start()
            self.server = DavServer(self.radicale.url)
            self.calendar, self.contacts = self.USER + 'calendar/', self.USER + 'contacts/'
            self.server.make_collection(self.USER)
            self.server.make_calendar(self.calendar)
            self.server.make_address_book(self.contacts)
            self.calendar_folder = self.sandbox.path('vdir', 'calendar')
            self.contacts_folder = self.sandbox.path('vdir', 'contacts')
            os.makedirs(self.calendar_folder)
            os.makedirs(self.contacts_folder)
            self.vdirsyncer = Vdirsyncer(self.sandbox, self.radicale.url, {
                'pelm_calendar': ('caldav', self.calendar, self.calendar_folder),
                'pelm_contacts': ('carddav', self.contacts, self.contacts_folder)}, self.conflict_resolution)
            self.vdirsyncer.discover()
            self.vdirsyncer.sync()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.radicale is not None:
            self.radicale.stop()
        if self.sandbox is not None:
            self.sandbox.cleanup()
        atexit.unregister(self.close)

    def sync(self, *args):
        """vdirsyncer sync of both pairs; its output (it lists each change)."""
        done = self.vdirsyncer.sync(*args)
        return done.stdout + done.stderr

    def khal(self, *args, check=True):
        return khal(self.sandbox, {'pelm': self.calendar_folder}, *args, check=check)

    def khard(self, *args, check=True):
        return khard(self.sandbox, {'pelm': self.contacts_folder}, *args, check=check)
