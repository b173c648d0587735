#!/usr/bin/env python3
"""Checks a package's bill of materials, goboard.cdx.json, and the one beside the package.

    check-bom.py BOM PROGRAM LIBRARIES SCHEMAS [PACKAGE PACKAGE_BOM]

BOM must be valid CycloneDX 1.6 (against SCHEMAS, where that folder is), give PROGRAM's SHA-256 as
goboard's, and list each library of LIBRARIES (lines "SOURCE VERSION", what the link map shows)
by its Debian source package, version and package URL. PACKAGE_BOM must be BOM with PACKAGE's
SHA-256 added.
"""
import hashlib
import json
import os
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


def main():
    bom_path, program, libraries, schemas = sys.argv[1:5]
    beside = sys.argv[5:7]
    problems = []
    with open(bom_path) as f:
        bom = json.load(f)
    check = None
    try:
        import jsonschema
        del jsonschema  # validator() imports it where it is here
    except ImportError:
        print(f'{bom_path}: not validated: no python3-jsonschema here')
        schemas = None
    if schemas and os.path.isdir(schemas):
        check = validator(schemas)
    elif schemas:
        print(f'{bom_path}: not validated: no CycloneDX schemas in {schemas}')
    documents = [(bom_path, bom)]
    if beside:
        with open(beside[1]) as f:
            documents.append((beside[1], json.load(f)))
    for path, document in documents:
        if check:
            for error in check.iter_errors(document):
                problems.append(f'{path}: not CycloneDX 1.6: {error.message}')
    component = bom['metadata']['component']
    if component['hashes'] != [{'alg': 'SHA-256', 'content': sha256(program)}]:
        problems.append(f'{bom_path}: goboard\'s SHA-256 is not that of {program}')
    listed = {c['name']: c for c in bom.get('components', [])}
    with open(libraries) as f:
        for line in f:
            source, version = line.split()
            c = listed.get(source)
            if c is None:
                problems.append(f'{bom_path}: does not list {source}, which the program links')
                continue
            purl = f'pkg:deb/debian/{source}@{urllib.parse.quote(version, safe="~")}?arch='
            if c['version'] != version or not c.get('purl', '').startswith(purl):
                problems.append(f'{bom_path}: lists {source} {c["version"]} ({c.get("purl")}), '
                                f'and the program links {source} {version}')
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
    if not problems:
        print(f'{bom_path}: lists goboard and the {len(listed)} libraries that it is made with'
              + (f', and {os.path.basename(beside[1])} the package' if beside else ''))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
