#!/usr/bin/env python3
"""A static tarball with one fault in its listing, which check-package.sh must catch
(tests/CMakeLists.txt runs it on the result and expects it to fail). Every other entry is copied
as it is, bytes, mode and all, and the .sha256 beside it is made anew, so that the listing alone
is wrong.

    broken-package.py FAULT PACKAGE DIR    (writes DIR/<PACKAGE's name> and its .sha256)

FAULT is stray-entry (share/doc/goboard/stray.txt added), wrong-mode (README.md made executable),
missing-entry (README.zh-CN.md left out) or unsorted (the entries in the reverse order).
"""
import hashlib
import io
import os
import sys
import tarfile

fault, package, folder = sys.argv[1:]
if fault not in ("stray-entry", "wrong-mode", "missing-entry", "unsorted"):
    sys.exit(f"broken-package.py: no such fault: {fault}")
name = os.path.basename(package)
os.makedirs(folder, exist_ok=True)
broken = os.path.join(folder, name)

with tarfile.open(package) as source, tarfile.open(broken, "w:gz", format=source.format) as out:
    top = None
    members = source.getmembers()
    if fault == "unsorted":
        members.reverse()
    for member in members:
        top = top or member.name.split("/")[0]
        path = member.name.split("/", 1)[1] if "/" in member.name else ""
        data = source.extractfile(member) if member.isfile() else None
        if fault == "missing-entry" and path == "share/doc/goboard/README.zh-CN.md":
            continue
        if fault == "wrong-mode" and path == "share/doc/goboard/README.md":
            member.mode = 0o755
        out.addfile(member, data)
    if fault == "stray-entry":
        text = b"left behind\n"
        stray = tarfile.TarInfo(f"{top}/share/doc/goboard/stray.txt")
        stray.size, stray.mode, stray.mtime = len(text), 0o644, member.mtime
        out.addfile(stray, io.BytesIO(text))

with open(broken, "rb") as written:
    digest = hashlib.sha256(written.read()).hexdigest()
with open(f"{broken}.sha256", "w") as checksum:
    checksum.write(f"{digest}  {name}\n")
