#!/usr/bin/env python3
# Rewrites each tarball (.tar.gz) and ZIP given with its members in the order of their names. CPack
# adds them in the order that the file system lists its folders, which differs from one file system
# to another. Every member keeps its header as CPack wrote it (mode, time, owner; a ZIP entry's
# local time and extra fields), and the gzip stream has no file name and no time in it.
#
#   sort-members.py PACKAGE...
import gzip
import io
import sys
import tarfile
import zipfile


def sort_tarball(path):
    with tarfile.open(path, encoding='utf-8') as old:
        # A folder's name as tar lists it, ending in "/", like a ZIP's.
        members = [(member, old.extractfile(member).read() if member.isfile() else None)
                   for member in sorted(old.getmembers(),
                                        key=lambda member: member.name + '/' * member.isdir())]
    tar = io.BytesIO()
    with tarfile.open(fileobj=tar, mode='w', format=tarfile.PAX_FORMAT, encoding='utf-8') as new:
        for member, data in members:
            new.addfile(member, None if data is None else io.BytesIO(data))
    with open(path, 'wb') as package, \
            gzip.GzipFile(filename='', mode='wb', fileobj=package, mtime=0) as stream:
        stream.write(tar.getvalue())


def sort_zip(path):
    with zipfile.ZipFile(path) as old:
        entries = [(entry, old.read(entry))
                   for entry in sorted(old.infolist(), key=lambda entry: entry.filename)]
    with zipfile.ZipFile(path, 'w') as new:
        for entry, data in entries:
            new.writestr(entry, data)


for path in sys.argv[1:]:
    if path.endswith('.tar.gz'):
        sort_tarball(path)
    elif path.endswith('.zip'):
        sort_zip(path)
    else:
        sys.exit(f'{path}: neither a .tar.gz nor a .zip')
