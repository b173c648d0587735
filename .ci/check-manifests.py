#!/usr/bin/env python3
"""Checks the manifests that tools/make-manifests wrote against the ZIPs they describe and against
winget's (1.10.0) and Scoop's published JSON schemas: each installer's hash is its ZIP's SHA-256,
its URL ends in the ZIP's name, and the goboard.exe that it names is in the ZIP.

  .ci/check-manifests.py MANIFESTS ZIPS SCHEMAS    (ZIPS: the folder of the ZIPs)

Exits 77, saying why, where the schemas are not there; needs python3-jsonschema and python3-yaml.
"""

import hashlib
import json
import pathlib
import sys
import zipfile

if len(sys.argv) != 4:
    sys.exit("usage: .ci/check-manifests.py MANIFESTS ZIPS SCHEMAS")
manifests, zips, schemas = (pathlib.Path(argument) for argument in sys.argv[1:])
if not schemas.is_dir():
    print(f"skipped: no published schemas in {schemas} to check the manifests against")
    sys.exit(77)
try:
    import jsonschema
    import yaml
except ImportError as missing:
    print(f"skipped: {missing.name} is not here (python3-jsonschema, python3-yaml)")
    sys.exit(77)

failures = []


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    failures.append(message)


def validate(document, schema_file, label):
    schema = json.loads((schemas / schema_file).read_text(encoding="utf-8"))
    validator = jsonschema.Draft7Validator(
        schema, format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER)
    for error in validator.iter_errors(document):
        fail(f"{label}: {'/'.join(map(str, error.path)) or 'the manifest'}: {error.message}")


class WingetLoader(yaml.SafeLoader):
    """YAML as winget reads it: a bare date is text."""


WingetLoader.yaml_implicit_resolvers = {
    first: [(tag, regexp) for tag, regexp in resolvers if tag != "tag:yaml.org,2002:timestamp"]
    for first, resolvers in yaml.SafeLoader.yaml_implicit_resolvers.items()}


def zip_for(url):
    """The ZIP that the URL names, in the folder of the ZIPs."""
    path = zips / url.rsplit("/", 1)[-1]
    if not path.is_file():
        fail(f"{url}: no ZIP {path}")
        return None
    return path


def check_installer(label, url, sha256, inner_path):
    """The ZIP of URL has the hash SHA256 and holds INNER_PATH."""
    path = zip_for(url)
    if path is None:
        return
    actual = hashlib.sha256(path.read_bytes()).hexdigest()
    if sha256.lower() != actual:
        fail(f"{label}: hash {sha256} is not that of {path}, {actual}")
    with zipfile.ZipFile(path) as archive:
        if inner_path not in archive.namelist():
            fail(f"{label}: {path} holds no {inner_path}")


# The manifests of one version, each named as winget's repository names them, with its type: the
# version's, the installers', the default locale's (English) and Simplified Chinese's.
WINGET_TYPES = {"": "version", ".installer": "installer", ".locale.en-US": "defaultLocale",
                ".locale.zh-CN": "locale"}
winget_files = sorted(manifests.glob("winget/*/*.yaml"))
names = sorted(path.name for path in winget_files)
expected = sorted(f"goboard.goboard{suffix}.yaml" for suffix in WINGET_TYPES)
if names != expected or len({path.parent for path in winget_files}) != 1:
    fail(f"{manifests}/winget: {[str(path) for path in winget_files]}, expected one version's {expected}")
for path in winget_files:
    document = yaml.load(path.read_text(encoding="utf-8"), Loader=WingetLoader)
    kind = document.get("ManifestType")
    want = WINGET_TYPES.get(path.name.removeprefix("goboard.goboard").removesuffix(".yaml"))
    if kind != want:
        fail(f"{path}: ManifestType {kind!r}, expected {want!r}")
        continue
    validate(document, f"winget-1.10.0/manifest.{kind}.1.10.0.json", str(path))
    if kind.endswith("ocale") and document.get("PackageLocale") != path.name.split(".")[-2]:
        fail(f"{path}: PackageLocale {document.get('PackageLocale')!r}, not its file's")
    if kind == "installer":
        architectures = sorted(entry.get("Architecture") for entry in document["Installers"])
        if architectures != ["x64", "x86"]:
            fail(f"{path}: installers for {architectures}, expected x64 and x86")
        for entry in document["Installers"]:
            for nested in entry.get("NestedInstallerFiles", []):
                check_installer(f"{path} {entry['Architecture']}", entry["InstallerUrl"],
                                entry["InstallerSha256"],
                                nested["RelativeFilePath"].replace("\\", "/"))

scoop_file = manifests / "scoop" / "goboard.json"
if not scoop_file.is_file():
    fail(f"no {scoop_file}")
else:
    document = json.loads(scoop_file.read_text(encoding="utf-8"))
    validate(document, "scoop/schema.json", str(scoop_file))
    for arch, entry in document.get("architecture", {}).items():
        check_installer(f"{scoop_file} {arch}", entry["url"], entry["hash"],
                        f"{entry.get('extract_dir', '')}/{document['bin']}".lstrip("/"))

if failures:
    sys.exit(1)
print(f"{manifests}: the winget and Scoop manifests match the schemas and the ZIPs")
