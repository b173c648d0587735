#!/usr/bin/env bash
# CI's release, made and checked as its publisher and its users meet them, from the top of CI's
# clone (its commit is tagged here, as a release's is):
#   - throw-away signing keys made here: an OpenPGP key, a CA, a code-signing certificate that the
#     CA issues, and a timestamp authority on 127.0.0.1 (openssl ts behind a small HTTP server);
#   - each refusal of tools/release seen once, each before anything is built: a version without
#     its change log entry, a changed work tree (unstaged, then staged), a folder in use (left as it
#     was), an address reserved for examples, an untagged commit and a tag on another commit, a key
#     that cannot sign, a key whose passphrase gpg-agent does not hold and one whose preset
#     passphrase is wrong, a PKCS#12 file without its key, a certificate for another purpose than
#     code signing; and an interrupt (SIGINT to its process group, as Ctrl-C sends it, and SIGTERM
#     to it alone) in the middle of a package workflow, which must stop it within seconds with a
#     non-zero status and nothing left;
#   - the signed release, with the publisher's addresses under .test: its TMPDIR left as it was;
#     SHA256SUMS lists every other file; the buildinfo gives the package of each program that
#     writes the release; each goboard.exe verifies with the CA alone and its timestamp's
#     countersignature verifies; no file of the release names packaging/publisher.txt's defaults;
#     the manifest check fails on a changed hash; and a release whose program changes as it is
#     signed is refused;
#   - tools/verify-release, from the source tarball as a user unpacks it, on a copy of the release
#     outside the clone, with git hidden: every package is rebuilt and the same, and every file has a line that passes it; then a table
#     of tampered copies (a changed source, a stripped or a changed signed program, a missing, an
#     extra or a changed file, a changed bill, a wrong fingerprint, a buildinfo's SOURCE_DATE_EPOCH
#     moved a day or gone, no cmake), on each of which it must fail naming the file.
# The keys, the certificate and the timestamp server go when it ends, however it ends.
#
#   .ci/check-release.sh DIR    (DIR: where the release is written, empty or absent)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/shared.sh
source tools/shared.sh
release=$(realpath -m "$1")
version=$(goboard_version .)

keys=$(mktemp -d) tsa_pid='' tagged=no
cleanup() {
    [ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null || true
    [ $tagged = no ] || git tag -d "v$version" >/dev/null
    [ ! -d "$keys/gnupg" ] || GNUPGHOME=$keys/gnupg gpgconf --kill gpg-agent || true
    rm -rf "$keys"
}
trap cleanup EXIT
fail() {
    echo "check-release: FAIL: $*" >&2
    exit 1
}
# refused MESSAGE COMMAND...: COMMAND stops with status 1 within seconds (a refusal comes before
# anything is built: a minute is plenty), prints MESSAGE, and writes nothing.
refused() {
    local message=$1
    shift
    if timeout 60 "$@" "$keys/refused" >"$keys/refused.log" 2>&1; then
        fail "tools/release did not refuse ($message)"
    fi
    grep -qF -- "$message" "$keys/refused.log" ||
        fail "tools/release did not say '$message': $(cat "$keys/refused.log")"
    [ ! -e "$keys/refused" ] || fail "tools/release wrote $keys/refused when refusing ($message)"
    echo "refused: $(tail -n 1 "$keys/refused.log")"
}

# The keys: OpenPGP, a CA with a code-signing certificate issued by it, and a timestamp authority's
# certificate issued by it, all for a day.
export GNUPGHOME=$keys/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --passphrase '' --quick-generate-key 'goboard CI <ci@goboard.test>' ed25519 sign 1d
fingerprint=$(gpg --batch --with-colons --fingerprint ci@goboard.test | awk -F: '$1 == "fpr" { print $10; exit }')
cd "$keys"
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj '/CN=goboard CI CA' \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout ca-key.pem -out ca.pem 2>/dev/null
# issue NAME EXTENSIONS: NAME.pem, with its key NAME-key.pem, issued by the CA.
issue() {
    openssl req -newkey rsa:3072 -nodes -subj "/CN=goboard CI $1" -keyout "$1-key.pem" \
        -out "$1.csr" 2>/dev/null
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca-key.pem -days 1 -set_serial "0x$(openssl rand -hex 8)" \
        -extfile <(printf '%s\n' "$2") -out "$1.pem" 2>/dev/null
}
issue code-signing $'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning'
issue timestamps $'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping'
openssl rand -hex 16 >password
openssl pkcs12 -export -inkey code-signing-key.pem -in code-signing.pem -certfile ca.pem \
    -out certificate.p12 -passout file:password
openssl pkcs12 -export -nokeys -in code-signing.pem -out no-key.p12 -passout file:password
cat >tsa.cnf <<EOF
[tsa]
default_tsa = ci
[ci]
serial = $keys/tsa-serial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_chain = no
ess_cert_id_alg = sha256
EOF
echo 01 >tsa-serial
python3 "$OLDPWD/.ci/timestamp-server.py" "$keys/tsa-port" tsa.cnf timestamps.pem timestamps-key.pem ca.pem &
tsa_pid=$!
for _ in $(seq 50); do [ -s tsa-port ] && break; sleep 0.1; done
[ -s tsa-port ] || fail "the timestamp server did not start"
cd "$OLDPWD"
tsa_port=$(cat "$keys/tsa-port")
export GOBOARD_OPENPGP_KEY=$fingerprint GOBOARD_AUTHENTICODE_PKCS12=$keys/certificate.p12 \
    GOBOARD_AUTHENTICODE_PASSWORD_FILE=$keys/password \
    GOBOARD_AUTHENTICODE_TIMESTAMP_URL=http://127.0.0.1:$tsa_port/
# The publisher's addresses, under .test, the top-level name reserved for testing.
export GOBOARD_HOMEPAGE=https://goboard.test/ GOBOARD_RELEASES_URL=https://goboard.test/releases \
    GOBOARD_MAINTAINER='goboard CI <ci@goboard.test>' GOBOARD_REPOSITORY=https://goboard.test/goboard.git \
    GOBOARD_BUG_TRACKER=https://goboard.test/issues
# The commit tagged as a release is, unless it is already.
if ! git tag --points-at HEAD | grep -qx "v$version"; then
    git rev-parse -q --verify "refs/tags/v$version" >/dev/null &&
        fail "the tag v$version names another commit"
    git tag "v$version"
    tagged=yes
fi

# Each refusal, once.
sed -i "s/^## ${version//./\\.} (/## 0.0.0 (/" CHANGELOG.md
refused "CHANGELOG.md has no entry for $version" tools/release --unsigned
git checkout CHANGELOG.md
echo "# a changed tracked file" >>README.md
refused "the work tree's tracked files differ from HEAD" tools/release --unsigned
git add README.md
refused "the work tree's tracked files differ from HEAD" tools/release --unsigned
git reset -q README.md
git checkout README.md
# A folder in use: refused, and left as it was.
mkdir "$keys/in-use"
echo 'a file of its own' >"$keys/in-use/kept"
if timeout 60 tools/release --unsigned "$keys/in-use" >"$keys/in-use.log" 2>&1; then
    fail "tools/release did not refuse a folder that is not empty"
fi
grep -qF "$keys/in-use is not empty" "$keys/in-use.log" ||
    fail "tools/release did not say that $keys/in-use is not empty: $(cat "$keys/in-use.log")"
[ "$(ls -A "$keys/in-use")" = kept ] && [ "$(cat "$keys/in-use/kept")" = 'a file of its own' ] ||
    fail "tools/release changed the folder that it refused: $(ls -A "$keys/in-use")"
echo "refused: $(tail -n 1 "$keys/in-use.log")"
refused "GOBOARD_HOMEPAGE=https://goboard.example.org/" env GOBOARD_HOMEPAGE=https://goboard.example.org/ tools/release
refused "GOBOARD_MAINTAINER=goboard CI <ci@goboard.invalid>" env GOBOARD_MAINTAINER='goboard CI <ci@goboard.invalid>' tools/release
if [ $tagged = yes ]; then
    git tag -d "v$version" >/dev/null
    refused "no tag v$version names the commit" tools/release
    # The tag on another commit: one of the same tree, which only its message tells apart.
    other=$(GIT_AUTHOR_NAME=CI GIT_AUTHOR_EMAIL=ci@goboard.test GIT_COMMITTER_NAME=CI \
        GIT_COMMITTER_EMAIL=ci@goboard.test git commit-tree -m 'another commit' "HEAD^{tree}")
    git tag "v$version" "$other"
    refused "no tag v$version names the commit" tools/release
    git tag -f "v$version" >/dev/null
fi
gpg --batch --passphrase '' --quick-generate-key 'certifies only <certify@goboard.test>' ed25519 cert 1d
refused "GOBOARD_OPENPGP_KEY: gpg cannot sign" env GOBOARD_OPENPGP_KEY=certify@goboard.test tools/release
gpg --batch --pinentry-mode loopback --passphrase secret \
    --quick-generate-key 'has a passphrase <passphrase@goboard.test>' ed25519 sign 1d
echo allow-preset-passphrase >"$GNUPGHOME/gpg-agent.conf"
gpgconf --reload gpg-agent # the passphrase is not cached
refused "GOBOARD_OPENPGP_KEY: gpg cannot sign with passphrase@goboard.test: gpg-agent does not hold its passphrase" \
    env GOBOARD_OPENPGP_KEY=passphrase@goboard.test tools/release
keygrip=$(gpg --batch --with-colons --with-keygrip --list-secret-keys passphrase@goboard.test |
    awk -F: '$1 == "grp" { print $10; exit }')
echo wrong | /usr/lib/gnupg/gpg-preset-passphrase --preset "$keygrip"
refused "GOBOARD_OPENPGP_KEY: gpg cannot sign with passphrase@goboard.test: gpg-agent holds a passphrase for it that does not unlock it" \
    env GOBOARD_OPENPGP_KEY=passphrase@goboard.test tools/release
gpgconf --reload gpg-agent
refused "GOBOARD_AUTHENTICODE_PKCS12: osslsigncode cannot sign" \
    env GOBOARD_AUTHENTICODE_PKCS12="$keys/no-key.p12" tools/release
# A certificate for TLS servers, which osslsigncode signs with, and whose signature osslsigncode
# verify fails on.
(cd "$keys" && issue server $'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth' &&
    openssl pkcs12 -export -inkey server-key.pem -in server.pem -certfile ca.pem -out server.p12 -passout file:password)
refused "GOBOARD_AUTHENTICODE_PKCS12: the certificate in $keys/server.p12 is not for code signing" \
    env GOBOARD_AUTHENTICODE_PKCS12="$keys/server.p12" tools/release

# An interrupt in a package workflow: SIGINT to the process group, as Ctrl-C sends it, and SIGTERM
# to tools/release alone. It runs as a job of its own (set -m), as from a terminal: a script's
# other background commands start with SIGINT ignored, which no trap can undo. The interrupt comes
# in the static-arm64 workflow's tests, each of which takes a minute here (a qemu-aarch64 that
# waits first, while this script runs), so that a release that let the workflow run on would
# still be running when it must have stopped.
mkdir "$keys/slow"
printf '%s\n' '#!/bin/sh' '# qemu-aarch64, a minute late.' \
    "for _ in \$(seq 60); do [ -d '$keys' ] || break; sleep 1; done" \
    "exec $(command -v qemu-aarch64) \"\$@\"" >"$keys/slow/qemu-aarch64"
chmod +x "$keys/slow/qemu-aarch64"
for signal in INT TERM; do
    set -m
    PATH=$keys/slow:$PATH tools/release --unsigned "$keys/interrupted" >"$keys/interrupted.log" 2>&1 &
    pid=$!
    set +m
    for _ in $(seq 600); do
        grep -q 'building, testing and packing static-arm64' "$keys/interrupted.log" && break
        kill -0 "$pid" 2>/dev/null || fail "tools/release --unsigned stopped before the static-arm64" \
            "workflow: $(tail -n 5 "$keys/interrupted.log")"
        sleep 0.5
    done
    sleep 3
    signalled=$SECONDS
    if [ $signal = INT ]; then kill -INT -- "-$pid"; else kill -TERM "$pid"; fi
    # It stops within seconds.
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL -- "-$pid" 2>/dev/null || true
        fail "tools/release was still running 20 s after SIG$signal: $(tail -n 5 "$keys/interrupted.log")"
    fi
    status=0
    wait "$pid" || status=$?
    [ $status -ne 0 ] || fail "tools/release went on after SIG$signal: $(cat "$keys/interrupted.log")"
    grep -q "interrupted by SIG$signal" "$keys/interrupted.log" ||
        fail "tools/release did not stop on SIG$signal: $(tail -n 5 "$keys/interrupted.log")"
    [ ! -e "$keys/interrupted" ] || fail "tools/release left $keys/interrupted after SIG$signal"
    echo "SIG$signal in a workflow: status $status within $((SECONDS - signalled)) s," \
        "$(tail -n 1 "$keys/interrupted.log")"
done

# The signed release, its manifests checked against the schemas, which are beside CI's clone; its
# TMPDIR is left as it was found (Wine and lintian leave files in theirs).
rm -rf "$release"
mkdir "$keys/tmp"
TMPDIR=$keys/tmp tools/release "$release"
left=$(find "$keys/tmp" -mindepth 1 -maxdepth 1 | head -n 5)
[ -z "$left" ] || fail "tools/release left files in its TMPDIR: $left"
[ -d ../shared/schemas ] || fail "no ../shared/schemas beside the clone"
grep -q 'match the schemas and the ZIPs' build/release-logs/manifests.log ||
    fail "tools/release did not check the manifests against ../shared/schemas"

# SHA256SUMS lists every other file of the folder, with its checksum, the signatures and the key
# included.
(cd "$release" && find . -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc | sed 's|^\./||' |
    LC_ALL=C sort) >"$keys/files"
cut -c67- "$release/SHA256SUMS" | LC_ALL=C sort | LC_ALL=C diff - "$keys/files" >&2 ||
    fail "SHA256SUMS does not list the files of $release as they are (above: < listed only, > here only)"
(cd "$release" && LC_ALL=C sha256sum --quiet --strict -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"
for file in "goboard-$version.tar.gz.asc" goboard-signing-key.asc "goboard-$version.buildinfo"; do
    grep -q "  $file\$" "$release/SHA256SUMS" || fail "SHA256SUMS does not list $file"
done
echo "SHA256SUMS lists all $(wc -l <"$keys/files") other files of the release"

# The buildinfo gives, at its version here, the Debian package of each program that writes a file
# of the release, as dpkg finds the program's file (under /bin for some, on a merged /usr).
for program in gzip tar git cmake cpack dpkg-deb rpmbuild osslsigncode gpg g++ x86_64-w64-mingw32-g++-posix \
    aarch64-linux-gnu-g++; do
    file=$(realpath "$(command -v "$program")")
    package=$({ LC_ALL=C dpkg-query --search "$file" || LC_ALL=C dpkg-query --search "${file#/usr}"; } 2>/dev/null |
        sed -n '1s/[:,] .*//p')
    [ -n "$package" ] || fail "dpkg finds no package of $file ($program)"
    # shellcheck disable=SC2016 # dpkg-query's own fields
    want=$(dpkg-query --show --showformat=' ${binary:Package} (= ${Version})' "$package")
    grep -qxF -- "$want" "$release/goboard-$version.buildinfo" ||
        fail "goboard-$version.buildinfo does not give$want, the package of $program"
done
echo "goboard-$version.buildinfo gives the package of each program that writes the release"

# Each goboard.exe verifies with the CA alone, its timestamp too, and names the home page given.
for zip in "$release"/goboard-"$version"-win*.zip; do
    rm -rf "$keys/zip" && unpack_package "$zip" "$keys/zip"
    exe=$(echo "$keys"/zip/*/goboard.exe)
    osslsigncode verify -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" -in "$exe" >"$keys/verify.log" 2>&1 ||
        { cat "$keys/verify.log" >&2; fail "$(basename "$zip"): goboard.exe does not verify with the CA"; }
    grep -q 'Timestamp Server Signature verification: ok' "$keys/verify.log" ||
        { cat "$keys/verify.log" >&2; fail "$(basename "$zip"): goboard.exe's timestamp does not verify"; }
    osslsigncode extract-signature -in "$exe" -out "$keys/zip/signature.der" >/dev/null
    grep -qaF "$GOBOARD_HOMEPAGE" "$keys/zip/signature.der" ||
        fail "$(basename "$zip"): the signature does not name $GOBOARD_HOMEPAGE"
    # osslsigncode 2.5 (Debian 12's) says "The signature is timestamped: TIME", 2.9 "Timestamp time: TIME".
    stamped=$(grep -m 1 -i -E 'is timestamped:|timestamp time:' "$keys/verify.log") ||
        { cat "$keys/verify.log" >&2; fail "$(basename "$zip"): osslsigncode verify shows no timestamp time"; }
    echo "$(basename "$zip"): goboard.exe verifies with the CA alone; $stamped"
done

# No file of the release names packaging/publisher.txt's defaults: each package unpacked, the
# manifests, the notices, the signatures.
mkdir "$keys/unpacked"
for package in "$release"/goboard?"$version"?*.{tar.gz,deb,rpm,zip}; do
    [[ $package != */goboard-$version.tar.gz ]] || continue
    into=$keys/unpacked/$(basename "$package")
    unpack_package "$package" "$into"
    # And what a package says of itself beside its files: its control files, its header.
    case $package in
    *.deb) dpkg-deb -e "$package" "$into/DEBIAN" ;;
    *.rpm) rpm -qpi "$package" >"$into/header" 2>/dev/null ;;
    esac
done
cp -R "$release/manifests" "$keys/unpacked/"
cp "$release"/*.buildinfo "$release"/*.cdx.json "$keys/unpacked/" 2>/dev/null || true
publisher_facts . | cut -d= -f2- >"$keys/defaults"
[ -s "$keys/defaults" ] || fail "packaging/publisher.txt gives no facts to look for"
if grep -rlaF -f "$keys/defaults" "$keys/unpacked" "$keys"/zip/signature.der; then
    fail "the files above name packaging/publisher.txt's defaults"
fi
grep -rqaF "$GOBOARD_RELEASES_URL" "$keys/unpacked/manifests" || fail "the manifests do not name $GOBOARD_RELEASES_URL"
echo "no file of the release names packaging/publisher.txt's defaults"

# The manifest check holds the hashes: one hex digit changed fails it.
cp -R "$release/manifests" "$keys/manifests"
python3 - "$keys/manifests/scoop/goboard.json" <<'EOF'
import json, sys
path = sys.argv[1]
manifest = json.load(open(path, encoding="utf-8"))
entry = next(iter(manifest["architecture"].values()))
entry["hash"] = ("1" if entry["hash"][0] == "0" else "0") + entry["hash"][1:]
open(path, "w", encoding="utf-8").write(json.dumps(manifest, indent=4) + "\n")
EOF
if .ci/check-manifests.py "$keys/manifests" "$release" ../shared/schemas >"$keys/manifests.log" 2>&1; then
    fail "check-manifests.py passes a changed hash"
fi
grep -q 'is not that of' "$keys/manifests.log" || fail "check-manifests.py: $(cat "$keys/manifests.log")"
echo "check-manifests.py on a changed hash: $(grep -m 1 'is not that of' "$keys/manifests.log")"

# What the signature covers is held to the program that the tarball built: a release whose
# osslsigncode changes the program that CPack has it sign (one byte of its DOS stub) must stop
# there, naming the ZIP, and leave nothing. Its other signatures (the scratch program, the
# digests' own) are made as they are.
mkdir "$keys/changing"
cat >"$keys/changing/osslsigncode" <<WRAPPER
#!/bin/bash
# osslsigncode, but a package's program (signed with -n) changed first.
set -euo pipefail
if [ "\$1" = sign ] && printf '%s\n' "\$@" | grep -qx -- -n; then
    program=\$(printf '%s\n' "\$@" | sed -n '/^-in\$/{n;p;q}')
    python3 -c 'import sys; p = sys.argv[1]; d = open(p, "rb").read(); assert b"This program" in d
open(p, "wb").write(d.replace(b"This program", b"this program", 1))' "\$program"
fi
exec $(command -v osslsigncode) "\$@"
WRAPPER
chmod +x "$keys/changing/osslsigncode"
status=0
PATH=$keys/changing:$PATH tools/release "$keys/covers" >"$keys/covers.log" 2>&1 || status=$?
if [ $status -ne 1 ] || ! grep -E "goboard-$version-win(32|64)\.zip: what the signature covers \([0-9A-F]+\) is not the program that the source tarball built \([0-9A-F]+\)" "$keys/covers.log"; then
    tail -n 20 "$keys/covers.log" >&2
    fail "tools/release with a program changed as it is signed: status $status, not refused for it (above)"
fi
[ ! -e "$keys/covers" ] || fail "tools/release left $keys/covers"

# tools/verify-release as a user runs it: the tarball's signature checked, the tarball unpacked,
# its verify-release run on a copy of the release outside the clone, with git hidden. Git is taken off the PATH and, since CMake looks for programs beyond
# the PATH too, hidden under /dev/null in a mount namespace where unshare can make one (as root).
user=$(mktemp -d)
cp -R "$release" "$user/release"
gpg --batch --verify "$user/release/goboard-$version.tar.gz.asc" "$user/release/goboard-$version.tar.gz"
tar -xzf "$user/release/goboard-$version.tar.gz" -C "$user"
path_without "$user/no-git" git
without_git=(env PATH="$user/no-git")
if unshare --mount --propagation private true 2>/dev/null; then
    # shellcheck disable=SC2016 # the inner shell's own arguments
    without_git=(unshare --mount --propagation private
        sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$(realpath "$(command -v git)")"
        "${without_git[@]}")
fi
# ere TEXT: TEXT as an extended regular expression that matches it alone (a file name's dots and
# plus signs).
ere() {
    local text=${1//./\\.}
    echo "${text//+/\\+}"
}
# verify ARGUMENT...: the tarball's verify-release as a user runs it, in the locale LOCALE (C
# unless set).
verify() {
    (cd "$user" && env -u GNUPGHOME LC_ALL="${LOCALE:-C}" "${without_git[@]}" \
        bash -c '! command -v git >/dev/null && exec "$@"' verify "goboard-$version/tools/verify-release" "$@")
}
verify --ca-file "$keys/ca.pem" release "$fingerprint" | tee "$keys/verify-release.log"
grep -q '^verify-release: every file rebuilt is the release' "$keys/verify-release.log"
# Every file of the folder has its line: the C library's source with its .dsc's checksum.
while read -r file; do
    grep -Eq "^  $(ere "$file") +(same|not rebuilt \()" "$keys/verify-release.log" ||
        fail "verify-release gives $file no line that passes it"
done <"$keys/files"
grep -Eq "^  glibc_[^ ]*\.orig\.tar\.[a-z]+ +not rebuilt \(the C library's source, with the SHA-256 that glibc_[^ ]*\.dsc lists\)" \
    "$keys/verify-release.log" || fail "verify-release does not check the C library's source against its .dsc"

# The tampered releases, each a copy of the release changed as its case says: verify-release must
# fail on each with status 1 and a line of its table that names the file as the case expects
# (an extended regular expression). The cases that the folder's own checks catch stop before
# anything is rebuilt; the others rebuild only the preset that they need. Those that stop early
# run in zh_CN.GBK, where gpg, sha256sum and osslsigncode speak Chinese where they can, and must say
# the same.
# tampered CASE EXPECTED ARGUMENT...: verify-release --ca-file CA ARGUMENT... on $user/CASE.
tampered() {
    local case=$1 expected=$2 status=0
    shift 2
    verify --ca-file "$keys/ca.pem" "$@" >"$keys/$case.log" 2>&1 || status=$?
    if [ $status -ne 1 ]; then
        cat "$keys/$case.log" >&2
        fail "verify-release on the case $case: status $status, not 1 (above)"
    elif ! grep -E -- "$expected" "$keys/$case.log"; then
        cat "$keys/$case.log" >&2
        fail "verify-release on the case $case: no line /$expected/ (above)"
    fi
    rm -rf "${user:?}/$case"
}
# copy CASE: $user/CASE, a copy of the release.
copy() {
    cp -R "$user/release" "$user/$1"
}
# resign CASE FILE...: SHA256SUMS of $user/CASE given each FILE's checksum as it now is, and
# signed again with the release's key.
resign() {
    local folder=$user/$1 file sum
    shift
    for file in "$@"; do
        sum=$(sha256sum <"$folder/$file" | cut -c1-64)
        awk -v file="$file" -v sum="$sum" 'substr($0, 67) == file { $0 = sum "  " file } { print }' \
            "$folder/SHA256SUMS" >"$folder/SHA256SUMS.new"
        mv "$folder/SHA256SUMS.new" "$folder/SHA256SUMS"
    done
    openpgp_sign "$folder/SHA256SUMS"
}
# flip FILE OFFSET: the byte at OFFSET of FILE changed, each of its bits (a byte written over it
# could be the one that is there).
flip() {
    python3 - "$1" "$2" <<'PYTHON'
import sys

path, offset = sys.argv[1], int(sys.argv[2])
with open(path, "r+b") as file:
    file.seek(offset)
    byte = file.read(1)
    assert len(byte) == 1, f"{path} has no byte {offset}"
    file.seek(offset)
    file.write(bytes([byte[0] ^ 0xFF]))
PYTHON
}
# rezip ZIP PROGRAM: ZIP with PROGRAM in place of its goboard.exe, every other entry as it was.
rezip() {
    python3 - "$1" "$2" <<'PYTHON'
import sys
import zipfile

path, program = sys.argv[1:]
with zipfile.ZipFile(path) as old:
    entries = [(info, old.read(info)) for info in old.infolist()]
with zipfile.ZipFile(path, "w") as new:
    for info, data in entries:
        if info.filename.endswith("/goboard.exe"):
            data = open(program, "rb").read()
        new.writestr(info, data)
PYTHON
}
dsc=$(cd "$user/release" && echo glibc_*.dsc)
orig=$(cd "$user/release" && echo glibc_*.orig.tar.*)
win64=goboard-$version-win64.zip
static_bom=$(cd "$user/release" && echo "goboard-$version"-Linux-x86_64.tar.gz.cdx.json)
export LOCALE=zh_CN.GBK
locale -a | grep -qix 'zh_CN.gbk' || fail "no zh_CN.GBK locale here (.ci/run makes it)"

# The C library's source changed, SHA256SUMS re-signed: its .dsc's checksum no longer holds.
copy glibc-changed
flip "$user/glibc-changed/$orig" 5000
resign glibc-changed "$orig"
tampered glibc-changed "^  $(ere "$orig") +differs: its SHA-256 is not the one that $(ere "$dsc") lists" glibc-changed "$fingerprint"
# goboard's source changed, SHA256SUMS re-signed: the tarball's own signature no longer holds.
copy tarball-changed
flip "$user/tarball-changed/goboard-$version.tar.gz" 100
resign tarball-changed "goboard-$version.tar.gz"
tampered tarball-changed "^  goboard-$version\\.tar\\.gz\\.asc +differs: does not verify goboard-$version\\.tar\\.gz" \
    tarball-changed "$fingerprint"
# A file changed, and SHA256SUMS not: its checksum fails.
copy checksum-fails
echo >>"$user/checksum-fails/manifests/scoop/goboard.json"
tampered checksum-fails "^  manifests/scoop/goboard\\.json +differs: its SHA-256 is [0-9a-f]{64}, SHA256SUMS gives" \
    checksum-fails "$fingerprint"
# A file that SHA256SUMS lists, gone; and one of the C library's source, which its .dsc lists too.
copy bill-missing
rm "$user/bill-missing/goboard-$version-1.x86_64.rpm.cdx.json"
tampered bill-missing "^  goboard-$version-1\\.x86_64\\.rpm\\.cdx\\.json +missing: SHA256SUMS lists it" \
    --preset windows-x86 bill-missing "$fingerprint"
copy source-missing
rm "$user/source-missing/$orig"
tampered source-missing "^  $(ere "$orig") +missing: SHA256SUMS lists it" source-missing "$fingerprint"
# A file that SHA256SUMS does not list.
copy extra-file
echo 'not the publisher'"'"'s' >"$user/extra-file/README.txt"
tampered extra-file "^  README\\.txt +unlisted: SHA256SUMS does not list it" extra-file "$fingerprint"
# Another key's fingerprint given.
copy wrong-fingerprint
tampered wrong-fingerprint "^  SHA256SUMS\\.asc +differs: made by the key $fingerprint, not 0123456789ABCDEF0123456789ABCDEF01234567 as given" \
    wrong-fingerprint 0123456789ABCDEF0123456789ABCDEF01234567
# The buildinfo's SOURCE_DATE_EPOCH a day later, SHA256SUMS re-signed: the rebuild is dated by it,
# so the tarball that it packs differs; a buildinfo without one stops the check before rebuilding.
buildinfo=goboard-$version.buildinfo
epoch=$(sed -n 's/^SOURCE_DATE_EPOCH: \([0-9][0-9]*\)$/\1/p' "$user/release/$buildinfo")
[ -n "$epoch" ] || fail "$buildinfo gives no SOURCE_DATE_EPOCH"
copy later-day
sed -i "s/^SOURCE_DATE_EPOCH: .*/SOURCE_DATE_EPOCH: $((epoch + 86400))/" "$user/later-day/$buildinfo"
resign later-day "$buildinfo"
tampered later-day "^  $(ere "goboard-$version-Linux-x86_64.tar.gz") +differs: " \
    --preset static later-day "$fingerprint"
copy no-day
sed -i '/^SOURCE_DATE_EPOCH: /d' "$user/no-day/$buildinfo"
resign no-day "$buildinfo"
tampered no-day "^  $(ere "$buildinfo") +differs: gives no SOURCE_DATE_EPOCH" no-day "$fingerprint"
# goboard.exe of the win64 ZIP without its signature, put back into the ZIP, its .sha256 and
# SHA256SUMS made again and re-signed: its Authenticode digest is still the rebuilt one's, and the
# missing signature must fail it.
copy unsigned-program
unpack_package "$user/unsigned-program/$win64" "$keys/unsigned-program"
exe=$(echo "$keys"/unsigned-program/*/goboard.exe)
osslsigncode remove-signature -in "$exe" -out "$keys/unsigned-program/goboard.exe" >/dev/null
rezip "$user/unsigned-program/$win64" "$keys/unsigned-program/goboard.exe"
echo "$(sha256sum <"$user/unsigned-program/$win64" | cut -c1-64)  $win64" >"$user/unsigned-program/$win64.sha256"
resign unsigned-program "$win64" "$win64.sha256"
tampered unsigned-program "^  $(ere "$win64") +differs: its goboard\\.exe's Authenticode signature does not verify" \
    unsigned-program "$fingerprint"
# cmake not here: it stops, naming it, before any verdict.
path_without "$user/no-cmake" git cmake cpack ctest
status=0
(cd "$user" && env -u GNUPGHOME PATH="$user/no-cmake" LC_ALL=zh_CN.GBK \
    "goboard-$version/tools/verify-release" release "$fingerprint") >"$keys/no-cmake.log" 2>&1 || status=$?
if [ $status -ne 1 ] || ! grep -F 'without these, which are not here: cmake (package cmake), cpack (package cmake)' \
    "$keys/no-cmake.log" || grep -E '^  [^ ]+ +(same|differs|missing|unlisted|failed|not rebuilt)' "$keys/no-cmake.log"; then
    cat "$keys/no-cmake.log" >&2
    fail "verify-release without cmake: status $status, and it must be 1 after naming cmake and cpack before any verdict (above)"
fi
unset LOCALE

# goboard.exe changed (one byte of its DOS stub) and signed again with the release's certificate,
# SHA256SUMS re-signed: the signature verifies, and what it covers is not what the source builds.
copy program-changed
unpack_package "$user/program-changed/$win64" "$keys/program-changed"
exe=$(echo "$keys"/program-changed/*/goboard.exe)
osslsigncode remove-signature -in "$exe" -out "$keys/program-changed/stripped.exe" >/dev/null
python3 - "$keys/program-changed/stripped.exe" <<'PYTHON'
import sys

path = sys.argv[1]
data = open(path, "rb").read()
assert b"This program cannot" in data
open(path, "wb").write(data.replace(b"This program cannot", b"this program cannot", 1))
PYTHON
osslsigncode sign -pkcs12 "$keys/certificate.p12" -readpass "$keys/password" -h sha256 \
    -in "$keys/program-changed/stripped.exe" -out "$keys/program-changed/goboard.exe" >/dev/null
rezip "$user/program-changed/$win64" "$keys/program-changed/goboard.exe"
echo "$(sha256sum <"$user/program-changed/$win64" | cut -c1-64)  $win64" >"$user/program-changed/$win64.sha256"
resign program-changed "$win64" "$win64.sha256"
tampered program-changed "^  $(ere "$win64") +differs: goboard\\.exe's Authenticode digest is [0-9A-F]+, rebuilt [0-9A-F]+" \
    --preset windows program-changed "$fingerprint"
# The static tarball's bill of materials with another version of glibc, re-signed.
copy bill-changed
sed -E -i '0,/"version" *: *"([0-9.]+-[^"]*)"/s//"version" : "\1-changed"/' "$user/bill-changed/$static_bom"
grep -q -- '-changed"' "$user/bill-changed/$static_bom" || fail "$static_bom: no version with a Debian revision"
resign bill-changed "$static_bom"
tampered bill-changed "^  $(ere "$static_bom") +differs: .*-changed" \
    --preset static bill-changed "$fingerprint"

# The C library's source gone, from the folder and from SHA256SUMS, re-signed: the static
# tarball's NOTICE names its .dsc.
copy source-gone
(cd "$user/source-gone" && rm glibc_* && grep -v '  glibc_' SHA256SUMS >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS)
openpgp_sign "$user/source-gone/SHA256SUMS"
tampered source-gone "^  $(ere "$dsc") +missing: static's NOTICE names it" --preset static source-gone "$fingerprint"

# One byte of the amd64 Debian package changed, its checksum line too, and SHA256SUMS signed again:
# verify-release fails and names it.
copy deb-changed
deb=goboard_${version}_amd64.deb
flip "$user/deb-changed/$deb" 1000
resign deb-changed "$deb"
tampered deb-changed "^  $deb +differs" --preset deb-amd64 deb-changed "$fingerprint"
rm -rf "$user"
