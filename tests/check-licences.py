#!/usr/bin/env python3
"""Reads the licence of each library member that goboard links from that member's own source.

    check-licences.py MAP TABLE NOTICE [BOM]

For each archive member and object file that MAP (goboard's link map) names, the Debian package
that holds it gives the source package and version it was built from (its Built-Using entry where
it is a cross or wrapper build of another source); that source, as Debian's archive has it, is
fetched with apt and unpacked into $GOBOARD_LINKED_SOURCES (default ~/.cache/goboard/linked-sources).
The member's source files are those its debug information names, else those TABLE's row names;
Debian's licensecheck reads each, and this script adds the exceptions that licensecheck does not
name. The licences so read must be those of the member's row in TABLE, and NOTICE must reproduce
what each licence asks a binary to carry: a BSD licence's own text as the file has it, the ZPL's
as the MinGW-w64 runtime's COPYING file has it. A member without a row, a licence this script
does not know, or a source file that is not in the source fails. BOM's licence expression of each
library must join exactly the licences read from its members' sources. Exits 77, saying why, where the
sources cannot be had here.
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


def table_rows(table):
    exact, patterns = {}, []
    with open(table) as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            fields = line.rstrip('\n').split('\t')
            if len(fields) != 5:
                fail(f'{table}: not 5 tab-separated fields: {line.strip()}')
                continue
            if '*' in fields[0]:
                pattern = '^' + '.*'.join(map(re.escape, fields[0].split('*'))) + '$'
                patterns.append((re.compile(pattern), fields))
            else:
                exact[fields[0]] = fields
    return exact, patterns


def row_of(rows, path, member):
    exact, patterns = rows
    parts = path.split('/')
    for key in (f'{parts[-2]}/{parts[-1]}{member}', f'{parts[-1]}{member}'):
        if key in exact:
            return exact[key]
        for pattern, fields in patterns:
            if pattern.match(key):
                return fields
    return None


def linked_items(map_path):
    with open(map_path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    if '\nLinker script and memory map' not in text:
        fail(f'{map_path}: no "Linker script and memory map": not a link map in the C locale')
        return []
    members_part, script = text.split('\nLinker script and memory map', 1)
    items = re.findall(r'^(/[^ \t\n(]+)(\([^ \t\n)]+\))', members_part, re.M)
    items += [(path, '') for path in re.findall(r'^LOAD (/\S+\.o)$', script, re.M)]
    return list(dict.fromkeys(items))


def package_of(path):
    """The binary package that holds path, and the source (name, version) to read for it."""
    for candidate in (path, re.sub(r'^/usr(/lib)', r'\1', path)):
        try:
            owner = run('dpkg-query', '--search', candidate, stderr=subprocess.DEVNULL)
            break
        except subprocess.CalledProcessError:
            owner = None
    if not owner:
        return None
    match = re.match(r'^([^:, ]+)(:[a-z0-9]+)?[,:]', owner)
    if not match:
        return None
    package = match[1] + (match[2] or '')
    source, version, built_using = run(
        'dpkg-query', '--show', '--showformat=${source:Package}\t${source:Version}\t${Built-Using}',
        package).split('\t')
    # A cross or wrapper build of GCC holds GCC's code, built from the gcc-N source it names.
    library = source
    if source.startswith('gcc-') and not re.match(r'^gcc-\d+$', source):
        gcc = re.findall(r'(gcc-\d+) \(= ([^)]+)\)', built_using)
        if len(gcc) != 1:
            fail(f'{path}: {package} is built from {source}, and its Built-Using names no one '
                 f'GCC source ({built_using})')
            return None
        source, version = gcc[0]
    return package, source, version, library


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
    if len(sys.argv) not in (4, 5):
        print('usage: check-licences.py MAP TABLE NOTICE [BOM]', file=sys.stderr)
        return 2
    map_path, table, notice_path = sys.argv[1:4]
    bom_path = sys.argv[4] if len(sys.argv) == 5 else None
    for tool in ('licensecheck', 'dpkg-query', 'dpkg-source', 'apt-get', 'ar'):
        if not shutil.which(tool):
            skip(f'no {tool} here to read the linked libraries\' sources with')
    cache = os.environ.get('GOBOARD_LINKED_SOURCES') or os.path.expanduser(
        '~/.cache/goboard/linked-sources')
    os.makedirs(cache, exist_ok=True)
    with open(notice_path) as f:
        notice = words(f.read())
    rows = table_rows(table)
    items = linked_items(map_path)
    if not items and not problems:
        fail(f'{map_path}: names no library member or object file')
    apt = [None, None]
    seen = {}
    checked = 0
    members = []
    try:
        for path, member in items:
            real = os.path.realpath(path)
            name = f'{real}{member}'
            row = row_of(rows, real, member)
            if row is None:
                fail(f'{name}: linked in, and {table} does not list it')
                continue
            owner = seen.get(real) or package_of(real)
            seen[real] = owner
            if owner is None:
                fail(f'{name}: no Debian package holds it, or none names its source')
                continue
            package, source, version, library = owner
            folder = unpacked_source(cache, source, version, apt)
            if folder is None:
                continue
            files = debug_sources(real, member)
            if files:
                listed = set(row[2].split())
                if not set(files) <= listed and not row[2].startswith('import stubs'):
                    fail(f'{name}: its debug information names {" ".join(files)}, and its row '
                         f'{row[2]}')
            elif row[2] == '-' or row[2].startswith('import stubs'):
                files = []
            else:
                files = row[2].split()
            if not files:
                fail(f'{name}: neither its debug information nor its row names its source')
                continue
            paths = []
            for relative in files:
                if os.path.isfile(os.path.join(folder, relative)):
                    paths.append(os.path.join(folder, relative))
                else:
                    fail(f'{name}: {relative} is not in the source of {source} {version}')
            members.append((name, row, files, paths, folder, source, library))
        found_by_path = licensecheck(sorted({p for m in members for p in m[3]}), cache)
        by_library = {}
        for name, row, files, paths, folder, source, library in members:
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
            said = {term.strip('()') for term in row[3].split(' AND ')}
            if found != said:
                fail(f'{name}: {", ".join(files)} of {os.path.basename(folder)} carries '
                     f'{" AND ".join(sorted(found))}; {table} says {row[3]}')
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
    print(f'{map_path}: the licences of the {checked} files linked in, read from their sources, '
          f'are those of {os.path.basename(table)}, and {os.path.basename(notice_path)} holds '
          'their notices')
    return 0


if __name__ == '__main__':
    sys.exit(main())
