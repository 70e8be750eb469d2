#!/usr/bin/python3
"""The installation and the Debian package of a build.

`cmake --install` into a prefix of the test's own puts each file in its
place, and nothing else; each manual page renders with man(1) without a
warning and names every option and environment variable its programs'
--help lists; `cpack -G DEB` makes pelm_VERSION_ARCH.deb holding the same
files under /usr, with the shared libraries' packages as its dependencies.

Usage: install_test.py BUILD_DIR [unittest arguments]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1))

# The installed files, relative to the prefix.
INSTALLED = {
    'bin/pelm', 'bin/pelmutl',
    'libexec/pelm/isamrepr', 'libexec/pelm/isampack', 'libexec/pelm/proisamd',
    'share/pelm/Manager.MDB',
    'share/man/man1/pelm.1.gz', 'share/man/man1/pelmutl.1.gz',
    'share/doc/pelm/README.md',
}
# Each program and the page that describes its options.
PAGES = {'pelm': 'pelm.1.gz', 'pelmutl': 'pelmutl.1.gz', 'isamrepr': 'pelmutl.1.gz',
         'isampack': 'pelmutl.1.gz', 'proisamd': 'pelmutl.1.gz'}
PLAIN = {'PATH': '/usr/bin:/bin', 'LC_ALL': 'C.UTF-8', 'MANWIDTH': '80'}


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, env=PLAIN, **kwargs)


def files_below(top):
    found = set()
    for where, _, names in os.walk(top):
        found.update(os.path.relpath(os.path.join(where, n), top) for n in names)
    return found


class Installation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix='pelm-install-')
        done = run(['cmake', '--install', BUILD, '--prefix', cls.prefix])
        assert done.returncode == 0, done.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix)

    def program(self, name):
        return os.path.join(self.prefix, 'bin' if name in ('pelm', 'pelmutl') else 'libexec/pelm', name)

    def page(self, name):
        return os.path.join(self.prefix, 'share/man/man1', name)

    def test_every_file_is_in_its_place_and_nothing_else_is_installed(self):
        self.assertEqual(files_below(self.prefix), INSTALLED)

    def test_each_manual_page_renders_without_a_warning(self):
        for page in set(PAGES.values()):
            with self.subTest(page=page):
                shown = run(['man', '--warnings', '-l', self.page(page)])
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertEqual(shown.stderr, '')
                for section in ('NAME', 'SYNOPSIS', 'DESCRIPTION', 'OPTIONS', 'EXIT STATUS', 'ENVIRONMENT'):
                    self.assertRegex(shown.stdout, rf'(?m)^{section}$')

    def test_each_page_names_every_option_and_variable_of_the_help(self):
        for program, page in PAGES.items():
            with self.subTest(program=program):
                helped = run([self.program(program), '--help'])
                self.assertEqual(helped.returncode, 0, helped.stderr)
                options = re.findall(r'(?m)^  (?:(-\w), )?\s*(--[\w-]+)', helped.stdout)
                words = {w for pair in options for w in pair if w}
                words |= set(re.findall(r'(?m)^  ([A-Z][A-Z_]+)  ', helped.stdout))
                self.assertTrue({'-h', '--help', '-V', '--version', '--dir'} <= words, words)
                text = run(['man', '-l', self.page(page)]).stdout
                for word in sorted(words):
                    self.assertRegex(text, rf'(?<![\w-]){re.escape(word)}(?![\w-])', f'{word} of {program}')


class DebianPackage(unittest.TestCase):
    def test_the_package_is_named_holds_the_installation_and_depends_on_its_libraries(self):
        out = tempfile.mkdtemp(prefix='pelm-package-')
        self.addCleanup(shutil.rmtree, out)
        made = run(['cpack', '-G', 'DEB', '-B', out, '--config', os.path.join(BUILD, 'CPackConfig.cmake')],
                   cwd=BUILD)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        version = run([os.path.join(BUILD, 'bin/pelm'), '--version']).stdout.split()[1]
        arch = run(['dpkg', '--print-architecture']).stdout.strip()
        debs = [n for n in os.listdir(out) if n.endswith('.deb')]
        self.assertEqual(debs, [f'pelm_{version}_{arch}.deb'])
        deb = os.path.join(out, debs[0])

        listed = run(['dpkg-deb', '-c', deb]).stdout.splitlines()
        files = {line.split()[-1].removeprefix('./usr/') for line in listed if not line.startswith('d')}
        self.assertEqual(files, INSTALLED)

        fields = {f: run(['dpkg-deb', '-f', deb, f]).stdout.strip() for f in ('Package', 'Version', 'Depends')}
        self.assertEqual(fields['Package'], 'pelm')
        self.assertEqual(fields['Version'], version)
        depends = {d.split()[0] for d in fields['Depends'].split(', ')}
        self.assertTrue({'libc6', 'libncursesw6', 'libsqlite3-0', 'libstdc++6'} <= depends, fields['Depends'])
        self.assertFalse(any('gtest' in d or 'benchmark' in d for d in depends), fields['Depends'])


if __name__ == '__main__':
    unittest.main(verbosity=2)
