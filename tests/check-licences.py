#!/usr/bin/env python3
"""Reads the licence of each library member that goboard links from that member's own source.

    check-licences.py LISTING NOTICE [BOM]

LISTING is the build's reading of goboard's link map (linked-members.tsv, which
cmake/linked-code.cmake writes): each archive member and object file linked in, with its row of
cmake/linked-code.tsv and the Debian source package and version whose code it is (GCC's own for a
cross or wrapper build of GCC's runtime). That source, as Debian's archive has it, is fetched with
apt and unpacked into $GOBOARD_LINKED_SOURCES (default ~/.cache/goboard/linked-sources). The
member's source files are those its debug information names, else those its row names; Debian's
licensecheck reads each, and this script adds the exceptions that licensecheck does not name. The
licences so read must be those of the member's row, and NOTICE must reproduce what each licence
asks a binary to carry: a BSD licence's own text as the file has it, the ZPL's as the MinGW-w64
runtime's COPYING file has it. A licence this script does not know, or a source file that is not
in the source fails. BOM's licence expression of each library must join exactly the licences read
from its members' sources. Exits 77, saying why, where the sources cannot be had here.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

C = dict(os.environ, LC_ALL='C', LANG='C', LANGUAGE='')

# Licences whose text licensecheck reads but whose exceptions it does not name: each phrase, with
# whitespace runs as one space, gives the licence it amends and the exception (SPDX's names).
EXCEPTIONS = [
    ('if you link the code in this file with files compiled with a GNU compiler to produce an '
     'executable, that does not cause the resulting executable to be covered by the GNU Lesser '
     'General Public License', 'LGPL-2.1-or-later', 'GNU-compiler-exception'),
    ('the Free Software Foundation gives you unlimited permission to link the compiled version of '
     'this file with other programs', 'LGPL-2.1-or-later', 'GCC-exception-2.0'),
    ('the Free Software Foundation gives you unlimited permission to link the compiled version of '
     'this file into combinations with other programs', 'LGPL-2.1-or-later', 'GCC-exception-2.0'),
    ('GCC Runtime Library Exception, version 3.1', 'GPL-3.0-or-later', 'GCC-exception-3.1'),
]
# A file that says nothing of its licence is under what its package's own licence file says of
# such files: glibc's COPYING.LIB, and the MinGW-w64 runtime's COPYING.MinGW-w64-runtime.txt
# ("Overall copyright notice": the ZPL).
UNMARKED = {'glibc': 'LGPL-2.1-or-later', 'mingw-w64': 'ZPL-2.1'}
# What the parser generator puts into a member built from a grammar (.y): the C that Bison
# writes holds its skeleton, yacc.c, under the GPL with Bison's exception.
BISON = 'GPL-3.0-or-later WITH Bison-exception-2.2'
# The licences that ask a binary to carry nothing beyond what the LGPL's own notice says.
NO_NOTICE = re.compile(r'^(LGPL-2\.1-or-later|GPL-3\.0-or-later WITH (GCC-exception-3\.1|'
                       r'Bison-exception-2\.2)|LicenseRef-public-domain)( WITH .*)?$')

problems = []


def fail(message):
    problems.append(message)
    print(message, file=sys.stderr)


def skip(reason):
    # tools/release refuses a build whose log says that something was "not validated".
    print(f'check-licences.py: skipped: the licences not validated: {reason}')
    sys.exit(77)


def run(*command, **kwargs):
    return subprocess.run(command, env=C, check=True, stdout=subprocess.PIPE, text=True,
                          **kwargs).stdout


def words(text):
    return ' '.join(text.split())


def linked_members(listing):
    """Each member of LISTING: (path, member in brackets or '', its columns)."""
    members = []
    with open(listing) as f:
        for line in f:
            if line.startswith('#'):
                continue
            fields = line.rstrip('\n').split('\t')
            match = re.match(r'^(/[^(]+)(\(.*\))?$', fields[0])
            if len(fields) != 11 or not match:
                fail(f'{listing}: not a member and its 10 columns: {line.strip()}')
                continue
            members.append((match[1], match[2] or '', fields))
    return members


def apt_options(work):
    """apt reading a list of its own, which tools/apt-sources makes of this machine's sources."""
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools', 'apt-sources')
    made = subprocess.run([tool, work], env=C, capture_output=True, text=True)
    if made.returncode != 0:
        skip(f'no list to fetch the linked libraries\' sources from: {made.stderr.strip()}')
    return made.stdout.splitlines()


def unpacked_source(cache, source, version, apt):
    """The folder of source's exact source at version, fetched and unpacked once into cache."""
    folder = os.path.join(cache, f'{source}_{version}')
    if os.path.isdir(folder):
        return folder
    if apt[0] is None:
        apt[1] = tempfile.mkdtemp(prefix='goboard-apt-')
        apt[0] = apt_options(apt[1])
        try:
            run('apt-get', *apt[0], 'update', stderr=subprocess.STDOUT)
        except subprocess.CalledProcessError as e:
            skip(f'apt could not read Debian\'s source indexes here: {e.stdout.strip()[-300:]}')
    work = tempfile.mkdtemp(prefix=f'{source}_{version}.', dir=cache)
    try:
        run('apt-get', *apt[0], 'source', '--download-only', f'{source}={version}',
            cwd=work, stderr=subprocess.STDOUT)
    except subprocess.CalledProcessError as e:
        shutil.rmtree(work)
        fail(f'the source of {source} {version} cannot be had from Debian\'s archive: '
             f'{e.stdout.strip()[-300:]}')
        return None
    dsc = glob.glob(f'{work}/*.dsc')[0]
    # apt checked each file against the archive's signed indexes.
    run('dpkg-source', '--no-check', '-x', dsc, f'{work}/tree', stderr=subprocess.STDOUT)
    tree = f'{work}/tree'
    # GCC's source package holds GCC's own tarball, which its build unpacks: the runtime's part.
    inner = glob.glob(f'{tree}/gcc-*-dfsg.tar.*')
    if inner:
        top = os.path.basename(inner[0]).split('-dfsg')[0]
        run('tar', '-xf', inner[0], '-C', tree, '--wildcards', f'{top}/libgcc/*')
        os.rename(f'{tree}/{top}/libgcc', f'{tree}/libgcc')
        shutil.rmtree(f'{tree}/{top}')
        for name in os.listdir(tree):
            if name.endswith(('.tar.xz', '.tar.gz', '.tar.bz2')):
                os.remove(os.path.join(tree, name))
    try:
        os.rename(tree, folder)
    except OSError:
        pass  # another build unpacked it first
    shutil.rmtree(work, ignore_errors=True)
    return folder


DEBUG_INFO = {}


def debug_sources(path, member):
    """The source files that a PE or ELF object's debug information names, relative paths. An
    archive is read once, all its members at a time."""
    objdump = 'x86_64-w64-mingw32-objdump' if 'mingw32' in path else 'objdump'
    if not shutil.which(objdump):
        return []
    if path not in DEBUG_INFO:
        try:
            info = run(objdump, '--dwarf=info', path, stderr=subprocess.DEVNULL)
        except subprocess.CalledProcessError:
            info = ''
        units = {}
        # An archive's output is headed member by member: "NAME:     file format ...".
        parts = re.split(r'^(\S+):\s+file format \S+$', info, flags=re.M)
        for name, text in zip(parts[1::2], parts[2::2]):
            names = []
            for unit in re.split(r'DW_TAG_compile_unit', text)[1:]:
                match = re.search(r'DW_AT_name\s*:(?: \([^)]*\):)? (\S+)', unit)
                if match:
                    names.append(re.sub(r'^(\./|\.\./)+', '', match[1]))
            units[os.path.basename(name)] = names
        DEBUG_INFO[path] = units
    return DEBUG_INFO[path].get(member[1:-1] if member else os.path.basename(path), [])


def licensecheck(paths, cache):
    """licensecheck's findings for each of paths, read in one run. What it found in the unpacked
    sources, which never change, is kept in cache for the next run."""
    memo_path = os.path.join(cache, 'licensecheck.tsv')
    memo = {}
    if os.path.exists(memo_path):
        with open(memo_path) as f:
            memo = dict(line.rstrip('\n').split('\t', 1) for line in f if '\t' in line)
    found, unread = {}, []
    for path in paths:
        real = os.path.realpath(path)
        if real in memo:
            found[path] = memo[real]
        else:
            unread.append(path)
    for start in range(0, len(unread), 500):
        out = run('licensecheck', '--shortname-scheme=spdx', '--lines=0', '--check=.',
                  *unread[start:start + 500])
        for line in out.splitlines():
            path, _, licences = line.partition(': ')
            found[path] = licences.replace('*No copyright* ', '')
    missing = [path for path in paths if path not in found]
    if missing:
        fail(f'licensecheck did not read {" ".join(missing)}')
    kept = {os.path.realpath(path): found[path] for path in unread if path in found
            and os.path.realpath(path).startswith(os.path.realpath(cache) + os.sep)}
    if kept:
        memo.update(kept)
        with tempfile.NamedTemporaryFile('w', dir=cache, delete=False) as f:
            f.writelines(f'{path}\t{licences}\n' for path, licences in sorted(memo.items()))
        os.replace(f.name, memo_path)
    return found


def licences_of(path, found, unmarked):
    """The set of licences that one source file carries, as SPDX expressions."""
    with open(path, encoding='utf-8', errors='replace') as f:
        # The text without the comments' line marks, so that a phrase reads across lines.
        text = words(re.sub(r'^[ \t]*(/\*+|\*+|#+|;+|//+)', ' ', f.read(), flags=re.M))
    result = set()
    for term in re.split(r' and/or | and | or ', found.get(path, 'UNKNOWN')):
        term = re.sub(r'^(\S+) with (\S+) exception$', r'\1 WITH \2', term.strip())
        if term == 'UNKNOWN':
            if unmarked is None:
                fail(f'{path}: licensecheck finds no licence, and its package says none for '
                     'such files')
                continue
            term = unmarked
        if term == 'public-domain':
            term = 'LicenseRef-public-domain'
        for phrase, licence, exception in EXCEPTIONS:
            if term == licence and words(phrase) in text:
                term = f'{licence} WITH {exception}'
        result.add(term)
    return result


def comment_blocks(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    for block in re.findall(r'/\*(.*?)\*/', text, re.S):
        yield words(re.sub(r'^\s*\*(?!/)', ' ', block, flags=re.M))


def main():
    if len(sys.argv) not in (3, 4):
        print('usage: check-licences.py LISTING NOTICE [BOM]', file=sys.stderr)
        return 2
    listing, notice_path = sys.argv[1:3]
    bom_path = sys.argv[3] if len(sys.argv) == 4 else None
    for tool in ('licensecheck', 'dpkg-source', 'apt-get', 'ar'):
        if not shutil.which(tool):
            skip(f'no {tool} here to read the linked libraries\' sources with')
    cache = os.environ.get('GOBOARD_LINKED_SOURCES') or os.path.expanduser(
        '~/.cache/goboard/linked-sources')
    os.makedirs(cache, exist_ok=True)
    with open(notice_path) as f:
        notice = words(f.read())
    items = linked_members(listing)
    if not items and not problems:
        fail(f'{listing}: names no library member or object file')
    apt = [None, None]
    checked = 0
    members = []
    try:
        for path, member, fields in items:
            name = f'{path}{member}'
            row_sources, licence, library, source, version = (fields[1], fields[2], fields[4],
                                                              fields[9], fields[10])
            folder = unpacked_source(cache, source, version, apt)
            if folder is None:
                continue
            files = debug_sources(path, member)
            if files:
                listed = set(row_sources.split())
                if not set(files) <= listed and not row_sources.startswith('import stubs'):
                    fail(f'{name}: its debug information names {" ".join(files)}, and its row '
                         f'{row_sources}')
            elif row_sources == '-' or row_sources.startswith('import stubs'):
                files = []
            else:
                files = row_sources.split()
            if not files:
                fail(f'{name}: neither its debug information nor its row names its source')
                continue
            paths = []
            for relative in files:
                if os.path.isfile(os.path.join(folder, relative)):
                    paths.append(os.path.join(folder, relative))
                else:
                    fail(f'{name}: {relative} is not in the source of {source} {version}')
            members.append((name, licence, files, paths, folder, source, library))
        found_by_path = licensecheck(sorted({p for m in members for p in m[3]}), cache)
        by_library = {}
        for name, licence_said, files, paths, folder, source, library in members:
            found = set()
            for source_file in paths:
                relative = os.path.relpath(source_file, folder)
                here = licences_of(source_file, found_by_path, UNMARKED.get(source))
                found |= here
                if relative.endswith('.y'):
                    found.add(BISON)
                for licence in here:
                    if licence.startswith('BSD-'):
                        blocks = [b for b in comment_blocks(source_file)
                                  if 'Redistribution and use' in b]
                        if not blocks:
                            fail(f'{source_file}: {licence}, and no comment that holds its text')
                        for block in blocks:
                            if block not in notice:
                                fail(f'{name}: {relative} is under {licence}, and {notice_path} '
                                     f'does not reproduce its notice ("{block[:60]}...")')
            said = {term.strip('()') for term in licence_said.split(' AND ')}
            if found != said:
                fail(f'{name}: {", ".join(files)} of {os.path.basename(folder)} carries '
                     f'{" AND ".join(sorted(found))}; its row of {listing} says {licence_said}')
            for licence in found:
                if licence == 'ZPL-2.1':
                    copying = os.path.join(folder, 'COPYING.MinGW-w64-runtime',
                                           'COPYING.MinGW-w64-runtime.txt')
                    with open(copying, encoding='utf-8', errors='replace') as f:
                        text = f.read()
                    match = re.search(r'Overall copyright notice\n=+\n(.*?SUCH DAMAGE\.)', text, re.S)
                    if not match:
                        fail(f'{copying}: no overall copyright notice')
                    elif words(match[1]) not in notice:
                        fail(f'{name}: under ZPL-2.1, and {notice_path} does not reproduce the '
                             f'notice of {copying}')
                elif not NO_NOTICE.match(licence) and not licence.startswith('BSD-'):
                    fail(f'{name}: carries {licence}, whose notice this check does not know')
            by_library.setdefault(library, set()).update(found)
            checked += 1
    finally:
        if apt[1]:
            shutil.rmtree(apt[1], ignore_errors=True)
    if bom_path:
        import json
        with open(bom_path) as f:
            components = {c['name']: c for c in json.load(f).get('components', [])}
        for library, found in sorted(by_library.items()):
            licences = components.get(library, {}).get('licenses', [{}])
            expression = licences[0].get('expression', '') if licences else ''
            said = {term.strip('()') for term in expression.split(' AND ')}
            if said != found:
                fail(f'{bom_path}: gives {library} the licence "{expression}"; its members\' '
                     f'sources carry {" AND ".join(sorted(found))}')
    if problems:
        return 1
    print(f'{listing}: the licences of the {checked} files linked in, read from their sources, '
          f'are those of their rows, and {os.path.basename(notice_path)} holds '
          'their notices')
    return 0


if __name__ == '__main__':
    sys.exit(main())
