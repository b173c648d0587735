#!/usr/bin/env bash
# CI's release, made and checked as its publisher and its users meet them, from the top of CI's
# clone (its commit is tagged here, as a release's is):
#   - throw-away signing keys made here: an OpenPGP key, a CA, a code-signing certificate that the
#     CA issues, and a timestamp authority on 127.0.0.1 (openssl ts behind a small HTTP server);
#   - each refusal of tools/release seen once, each before anything is built: a changed work tree,
#     an address reserved for examples, an untagged commit, a key that cannot sign, a key whose
#     passphrase gpg-agent does not hold and one whose preset passphrase is wrong, a PKCS#12 file
#     without its key, a certificate for another purpose than code signing; and an interrupt (SIGINT to
#     its process group, as Ctrl-C sends it, and SIGTERM to it alone) in the middle of a package
#     workflow, which must stop it with a non-zero status and nothing left;
#   - the signed release, with the publisher's addresses under .test: each goboard.exe verifies
#     with the CA alone and its timestamp's countersignature verifies; no file of the release names
#     packaging/publisher.txt's defaults; the manifest check fails on a changed hash;
#   - tools/verify-release, from the source tarball as a user unpacks it, on a copy of the release
#     outside the clone, with git hidden, in another time zone, locale and umask than the release's:
#     every package is rebuilt and the same; then once more after one byte of one package and its
#     checksum line are changed and SHA256SUMS is signed again, where it must fail naming it.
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
git checkout README.md
refused "GOBOARD_HOMEPAGE=https://goboard.example.org/" env GOBOARD_HOMEPAGE=https://goboard.example.org/ tools/release
refused "GOBOARD_MAINTAINER=goboard CI <ci@goboard.invalid>" env GOBOARD_MAINTAINER='goboard CI <ci@goboard.invalid>' tools/release
if [ $tagged = yes ]; then
    git tag -d "v$version" >/dev/null
    refused "no tag v$version names the commit" tools/release
    git tag "v$version"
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
# other background commands start with SIGINT ignored, which no trap can undo.
for signal in INT TERM; do
    set -m
    tools/release --unsigned "$keys/interrupted" >"$keys/interrupted.log" 2>&1 &
    pid=$!
    set +m
    for _ in $(seq 600); do
        grep -q 'building, testing and packing' "$keys/interrupted.log" && break
        kill -0 "$pid" 2>/dev/null || fail "tools/release --unsigned stopped before its first" \
            "workflow: $(tail -n 5 "$keys/interrupted.log")"
        sleep 0.5
    done
    sleep 3
    if [ $signal = INT ]; then kill -INT -- "-$pid"; else kill -TERM "$pid"; fi
    status=0
    wait "$pid" || status=$?
    [ $status -ne 0 ] || fail "tools/release went on after SIG$signal: $(cat "$keys/interrupted.log")"
    grep -q "interrupted by SIG$signal" "$keys/interrupted.log" ||
        fail "tools/release did not stop on SIG$signal: $(tail -n 5 "$keys/interrupted.log")"
    [ ! -e "$keys/interrupted" ] || fail "tools/release left $keys/interrupted after SIG$signal"
    echo "SIG$signal in a workflow: status $status, $(tail -n 1 "$keys/interrupted.log")"
done

# The signed release, its manifests checked against the schemas, which are beside CI's clone.
rm -rf "$release"
tools/release "$release"
[ -d ../shared/schemas ] || fail "no ../shared/schemas beside the clone"
grep -q 'match the schemas and the ZIPs' build/release-logs/manifests.log ||
    fail "tools/release did not check the manifests against ../shared/schemas"

# Each goboard.exe verifies with the CA alone, its timestamp too, and names the home page given.
for zip in "$release"/goboard-"$version"-win*.zip; do
    rm -rf "$keys/zip" && mkdir "$keys/zip"
    (cd "$keys/zip" && cmake -E tar xf "$zip")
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
    mkdir "$into"
    case $package in
    *.deb) dpkg-deb -R "$package" "$into" ;;
    *.rpm)
        (cd "$into" && rpm2cpio "$package" | cpio -idm --quiet)
        rpm -qpi "$package" >"$into/header" 2>/dev/null
        ;;
    *) (cd "$into" && cmake -E tar xf "$package") ;;
    esac
done
cp -R "$release/manifests" "$keys/unpacked/"
cp "$release"/*.buildinfo "$release"/*.cdx.json "$keys/unpacked/" 2>/dev/null || true
grep -E '^GOBOARD_[A-Z_]+=' packaging/publisher.txt | cut -d= -f2- >"$keys/defaults"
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

# tools/verify-release as a user runs it: the tarball's signature checked, the tarball unpacked,
# its verify-release run on a copy of the release outside the clone, with git hidden, in another
# time zone, locale and umask. Git is taken off the PATH and, since CMake looks for programs beyond
# the PATH too, hidden under /dev/null in a mount namespace where unshare can make one (as root).
user=$(mktemp -d)
cp -R "$release" "$user/release"
gpg --batch --verify "$user/release/goboard-$version.tar.gz.asc" "$user/release/goboard-$version.tar.gz"
tar -xzf "$user/release/goboard-$version.tar.gz" -C "$user"
mkdir "$user/no-git"
for program in /usr/bin/*; do
    [ "${program##*/}" = git ] || ln -s "$program" "$user/no-git/"
done
without_git=(env PATH="$user/no-git" TZ=CST-8 LC_ALL=C)
if unshare --mount --propagation private true 2>/dev/null; then
    # shellcheck disable=SC2016 # the inner shell's own arguments
    without_git=(unshare --mount --propagation private
        sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$(realpath "$(command -v git)")"
        "${without_git[@]}")
fi
verify() {
    (cd "$user" && umask 077 && env -u GNUPGHOME "${without_git[@]}" bash -c '! command -v git >/dev/null && exec "$@"' \
        verify "goboard-$version/tools/verify-release" "$@")
}
verify release "$fingerprint" | tee "$keys/verify-release.log"
grep -q '^verify-release: every file rebuilt is the release' "$keys/verify-release.log"

# One byte of the amd64 Debian package changed, its checksum line too, and SHA256SUMS signed again:
# verify-release fails and names it.
deb=goboard_${version}_amd64.deb
printf 'x' | dd of="$user/release/$deb" bs=1 seek=1000 conv=notrunc status=none
sed -i "s/^[0-9a-f]\{64\}  $deb\$/$(sha256sum <"$user/release/$deb" | cut -c1-64)  $deb/" "$user/release/SHA256SUMS"
openpgp_sign "$user/release/SHA256SUMS"
if verify --preset debian release "$fingerprint" >"$keys/tampered.log" 2>&1; then
    cat "$keys/tampered.log"
    fail "verify-release passes a changed $deb"
fi
grep -E "^  $deb +differs" "$keys/tampered.log" || { cat "$keys/tampered.log"; fail "verify-release does not name $deb"; }
rm -rf "$user"
