#!/usr/bin/env python3
"""Checks a package's bill of materials, goboard.cdx.json, and the one beside the package.

    check-bom.py BOM PROGRAM LIBRARIES SCHEMAS [PACKAGE PACKAGE_BOM]

BOM must be valid CycloneDX 1.6 (against SCHEMAS), give PROGRAM's SHA-256 as goboard's, and list
each library of LIBRARIES (lines "COUNT SOURCE VERSION BINARY BINARY_VERSION ARCH", what the link
map shows, COUNT the files linked of it) by its Debian source package, the binary package's URL and the source package's as its
ancestor; and, apart from those, what the package needs at run time, as the package itself says
(a DEB's Depends, an RPM's Requires, the DLLs that goboard.exe imports). PACKAGE_BOM must be BOM
with PACKAGE's SHA-256 added, and goboard's version in both that of PACKAGE's name.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.parse


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def validator(schemas):
    import jsonschema
    store = {}
    for name in os.listdir(schemas):
        if name.endswith('.json'):
            with open(os.path.join(schemas, name)) as f:
                schema = json.load(f)
            store[name] = schema
            store[schema.get('$id', name)] = schema
    main = store['bom-1.6.SNAPSHOT.schema.json']
    # Its references name the others by file name, relative to its own $id.
    for name in list(store):
        if name.endswith('.json') and '/' not in name:
            store[urllib.parse.urljoin(main['$id'], name)] = store[name]
    resolver = jsonschema.RefResolver.from_schema(main, store=store)
    return jsonschema.Draft7Validator(main, resolver=resolver,
                                      format_checker=jsonschema.draft7_format_checker)


def distribution():
    """The os-release name of this system, as a package URL's distro (debian-12)."""
    with open('/etc/os-release') as f:
        fields = dict(line.rstrip('\n').split('=', 1) for line in f if '=' in line)
    return f'{fields["ID"].strip(chr(34))}-{fields["VERSION_ID"].strip(chr(34))}'


def needs(package, program):
    """What the package says it needs at run time: name -> (package URL or None, bound)."""
    c = dict(os.environ, LC_ALL='C')
    if package.endswith('.deb'):
        depends = subprocess.run(['dpkg-deb', '--field', package, 'Depends'], env=c, text=True,
                                 check=True, stdout=subprocess.PIPE).stdout
        found = {}
        for name, arch_bound in re.findall(r'([a-z0-9.+-]+) \(>= ([^)]+)\)', depends):
            arch = subprocess.run(['dpkg-deb', '--field', package, 'Architecture'], env=c,
                                  text=True, check=True, stdout=subprocess.PIPE).stdout.strip()
            found[name] = (f'pkg:deb/debian/{name}?arch={arch}&distro=DISTRO',
                           f'vers:deb/>={arch_bound}')
        return found
    if package.endswith('.rpm'):
        requires = subprocess.run(['rpm', '-qp', '--requires', package], env=c, text=True,
                                  check=True, stdout=subprocess.PIPE).stdout
        versions = re.findall(r'^(libc\.so\.6)\(GLIBC_([0-9.]+)\)', requires, re.M)
        if not versions:
            return None
        least = max((tuple(map(int, v.split('.'))), v) for _, v in versions)[1]
        return {'libc.so.6': (None, f'GLIBC_{least}')}
    if package.endswith('.zip'):
        headers = subprocess.run(['x86_64-w64-mingw32-objdump', '-p', program], env=c, text=True,
                                 check=True, stdout=subprocess.PIPE).stdout
        return {dll: (None, 'a DLL that goboard.exe imports')
                for dll in re.findall(r'^\s*DLL Name: (\S+)', headers, re.M)}
    return {}  # a static program needs nothing of the system's


def main():
    bom_path, program, libraries, schemas = sys.argv[1:5]
    beside = sys.argv[5:7]
    problems = []
    with open(bom_path) as f:
        bom = json.load(f)
    # What could not be validated here: the rest is still checked, and the script then skips.
    unvalidated = []
    check = None
    try:
        import jsonschema
        del jsonschema  # validator() imports it where it is here
        if os.path.isdir(schemas):
            check = validator(schemas)
        else:
            unvalidated.append(f'no CycloneDX schemas in {schemas}')
    except ImportError:
        unvalidated.append('no python3-jsonschema here')
    documents = [(bom_path, bom)]
    if beside:
        with open(beside[1]) as f:
            documents.append((beside[1], json.load(f)))
    for path, document in documents:
        if check:
            for error in check.iter_errors(document):
                problems.append(f'{path}: not CycloneDX 1.6: {error.message}')
    # The CycloneDX project's own validator, strict, from the folder of node modules that
    # GOBOARD_CYCLONEDX_LIBRARY names (npm ci of tests/cyclonedx).
    library = os.environ.get('GOBOARD_CYCLONEDX_LIBRARY', '')
    if not shutil.which('node'):
        unvalidated.append('no node here to run @cyclonedx/cyclonedx-library')
    elif not os.path.isdir(os.path.join(library, '@cyclonedx', 'cyclonedx-library')):
        unvalidated.append('no @cyclonedx/cyclonedx-library in GOBOARD_CYCLONEDX_LIBRARY '
                           f'("{library}")')
    else:
        result = subprocess.run(
            ['node', os.path.join(os.path.dirname(os.path.abspath(__file__)), 'cyclonedx',
                                  'validate.js')] + [path for path, _ in documents],
            env=dict(os.environ, NODE_PATH=library), stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            problems.append(result.stderr.strip() or f'validate.js: status {result.returncode}')
    component = bom['metadata']['component']
    if component['hashes'] != [{'alg': 'SHA-256', 'content': sha256(program)}]:
        problems.append(f'{bom_path}: goboard\'s SHA-256 is not that of {program}')
    listed = {c['name']: c for c in bom.get('components', [])}
    distro = distribution()

    def purl(name, version, arch):
        at = f'@{urllib.parse.quote(version, safe="~")}' if version else ''
        return f'pkg:deb/debian/{name}{at}?arch={arch}&distro={distro}'

    linked = set()
    with open(libraries) as f:
        for line in f:
            count, source, version, binary, binary_version, arch = line.split()
            linked.add(source)
            c = listed.get(source)
            if c is None:
                problems.append(f'{bom_path}: does not list {source}, which the program links')
                continue
            want = purl(binary.split(':')[0], binary_version, arch)
            ancestors = [a.get('purl') for a in c.get('pedigree', {}).get('ancestors', [])]
            # GCC by its own version; the others by their Debian source's.
            if source.startswith('gcc-'):
                version_ok = re.fullmatch(r'\d+\.\d+\.\d+', c['version']) is not None
            else:
                version_ok = c['version'] == version
            properties = {p['name']: p['value'] for p in c.get('properties', [])}
            if properties.get('goboard:linked-in') != f'{count} object files':
                problems.append(f'{bom_path}: says {source} is linked in as '
                                f'{properties.get("goboard:linked-in")}, and the program links '
                                f'{count} of its files')
            if not version_ok or c.get('purl') != want or \
                    ancestors != [purl(source, version, 'source')]:
                problems.append(f'{bom_path}: lists {source} {c["version"]} ({c.get("purl")}, '
                                f'from {ancestors}), and the program links {binary} '
                                f'{binary_version} ({want}), built from {source} {version}')
    run_time = {name: c for name, c in listed.items() if name not in linked}
    if beside:
        needed = needs(beside[0], program)
        if needed is None:
            problems.append(f'{beside[0]}: cannot read what it needs at run time')
        elif set(needed) != set(run_time):
            problems.append(f'{bom_path}: names {sorted(run_time)} as needed at run time, and '
                            f'{os.path.basename(beside[0])} needs {sorted(needed)}')
        else:
            for name, (want_purl, value) in needed.items():
                c = run_time[name]
                properties = {p['name']: p['value'] for p in c.get('properties', [])}
                if c.get('purl') != (want_purl and want_purl.replace('DISTRO', distro)) or \
                        'version' in c or \
                        value not in (properties.get('goboard:version-range'),
                                      properties.get('goboard:run-time')):
                    problems.append(f'{bom_path}: gives {name} as {c.get("purl")} {properties}, '
                                    f'and {os.path.basename(beside[0])} needs {value}')
        match = re.match(r'goboard[-_](\d+\.\d+\.\d+[^-_]*)[-_]', os.path.basename(beside[0]))
        if not match or component.get('version') != match[1] or \
                component.get('purl') != f'pkg:generic/goboard@{match[1]}':
            problems.append(f'{bom_path}: gives goboard as {component.get("version")} '
                            f'({component.get("purl")}), and the package is '
                            f'{os.path.basename(beside[0])}')
    supplier = bom['metadata'].get('supplier', {}).get('name')
    tools = bom['metadata'].get('tools', {}).get('components', [])
    if not supplier or not tools:
        problems.append(f'{bom_path}: its metadata names no supplier or no tool')
    if beside:
        package_bom = documents[1][1]
        references = package_bom['metadata']['component'].pop('externalReferences', None)
        want = [{'type': 'distribution', 'url': os.path.basename(beside[0]),
                 'hashes': [{'alg': 'SHA-256', 'content': sha256(beside[0])}]}]
        if references != want:
            problems.append(f'{beside[1]}: does not give the SHA-256 of {beside[0]}')
        for document in (bom, package_bom):
            document.pop('serialNumber', None)
        if package_bom != bom:
            problems.append(f'{beside[1]}: says more or less than {bom_path} but the package')
    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems and unvalidated:
        print(f'{bom_path}: checked, and not validated: {"; ".join(unvalidated)}')
        return 77
    if not problems:
        print(f'{bom_path}: lists goboard and the {len(listed)} libraries that it is made with'
              + (f', and {os.path.basename(beside[1])} the package' if beside else ''))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
