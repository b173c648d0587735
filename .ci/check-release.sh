#!/usr/bin/env bash
# Checks the release that tools/release wrote into DIR, as its users and its publisher meet it:
#   - sha256sum -c SHA256SUMS passes, and the list names every file but itself and its signature;
#   - SHA256SUMS.asc verifies with the key in the folder alone, and fails once SHA256SUMS changes;
#   - each ZIP's goboard.exe verifies with Authenticode against CA, and what the signature covers
#     is the program that the source tarball builds, unsigned; the rest of the ZIP is the same too;
#   - the manifests give the released ZIPs' hashes;
#   - the source tarball is the commit's tree with a umask of 022's modes, and builds and passes
#     its tests with no git on the PATH;
#   - each package carries the notice of every library that its program links in, as the build's
#     link map shows them, and the release holds the C library's exact source;
#   - without a key, tools/release refuses and writes nothing.
# Run from the top of the tree that made the release, whose build trees hold the link maps.
#
#   check-release.sh [--allow-missing-source] DIR CA
#     --allow-missing-source: a C library source that the release lacks is reported, not failed
#     CA: the certificate that the code-signing certificate chains to
set -u # not -e: each check counts its failure (fail) and the next one runs
source "$(dirname "$0")/../tests/common.sh"

allow_missing_source=no
if [ "${1:-}" = --allow-missing-source ]; then
    allow_missing_source=yes
    shift
fi
[ $# -eq 2 ] || { echo "usage: check-release.sh [--allow-missing-source] DIR CA" >&2; exit 2; }
release=$(realpath "$1") ca=$(realpath "$2")
cd "$(dirname "$0")/.." || exit
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
mapfile -t presets < <(cmake --list-presets=package | sed -n 's/^  "\([^"]*\)".*/\1/p')

# The checksums, and their signature as a user checks it: with the release's key and no other.
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"
(cd "$release" && find . -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc | sed 's|^\./||' |
    LC_ALL=C sort) >"$work/files"
cut -c67- "$release/SHA256SUMS" | LC_ALL=C sort >"$work/listed"
diff "$work/files" "$work/listed" >&2 || fail "SHA256SUMS does not list every other file (above)"
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --import "$release/goboard-signing-key.asc" 2>/dev/null ||
    fail "goboard-signing-key.asc: no key to import"
gpg --batch --verify "$release/SHA256SUMS.asc" "$release/SHA256SUMS" 2>"$work/gpg.log" ||
    { cat "$work/gpg.log" >&2; fail "SHA256SUMS.asc does not verify SHA256SUMS"; }
sed '1s/^./x/' "$release/SHA256SUMS" >"$work/SHA256SUMS"
gpg --batch --verify "$release/SHA256SUMS.asc" "$work/SHA256SUMS" 2>/dev/null &&
    fail "SHA256SUMS.asc verifies a changed SHA256SUMS"
echo "SHA256SUMS: every file checks, its signature verifies, and not once a byte is changed"

# The manifests' hashes are the released ZIPs'.
for zip in "$release"/goboard-"$version"-win*.zip; do
    sha256=$(sha256sum <"$zip" | cut -c1-64)
    name=$(basename "$zip")
    grep -rqi "$sha256" "$release/manifests/winget" || fail "the winget manifest lacks $name's hash"
    grep -qi "\"hash\": \"$sha256\"" "$release/manifests/scoop/goboard.json" ||
        fail "the Scoop manifest lacks $name's hash"
    sha256sum -c --quiet <(sed "s|  |  $release/|" "$zip.sha256") ||
        fail "$name.sha256 is not its hash"
done

# The source tarball: the commit's files, each with the mode that git gives it at a umask of 022,
# and a build with no git on the PATH that passes its tests.
tarball=$release/goboard-$version.tar.gz
commit=$(gzip -dc "$tarball" | git get-tar-commit-id) || fail "$tarball names no commit"
mkdir "$work/tarball" "$work/archive" && tar -xzf "$tarball" -C "$work/tarball" &&
    git archive --format=tar --prefix="goboard-$version/" "$commit" | tar -x -C "$work/archive" ||
    { fail "$tarball: could not unpack it and the commit's tree"; exit 1; }
diff -r "$work/archive" "$work/tarball" >&2 || fail "$tarball is not the tree of $commit (above)"
tar -tvzf "$tarball" | grep -Ev '^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx) ' >&2 &&
    fail "$tarball holds modes of another umask than 022 (above)"
# Git is taken off the PATH and, since CMake looks for programs beyond the PATH too, hidden under
# /dev/null in a mount namespace of the build's own where unshare can make one (as root).
no_git=$work/no-git
mkdir "$no_git" || exit
for program in /usr/bin/*; do
    [ "${program##*/}" = git ] || ln -s "$program" "$no_git/"
done
without_git=(env PATH="$no_git")
if unshare --mount --propagation private true 2>/dev/null; then
    without_git=(unshare --mount --propagation private
        sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$(realpath "$(command -v git)")"
        "${without_git[@]}")
else
    echo "git taken off the PATH only: unshare cannot make a mount namespace here"
fi
source_tree=$work/tarball/goboard-$version
if (cd "$source_tree" && "${without_git[@]}" bash -c '! command -v git &&
    cmake --workflow --preset default &&
    for preset in windows windows-x86; do
        cmake --preset $preset && cmake --build --preset $preset && cpack --preset $preset || exit
    done') >"$work/tarball.log" 2>&1; then
    echo "$(basename "$tarball"): the tree of $commit, which builds and passes its tests" \
        "without git"
    built=yes
else
    built=no
    tail -n 40 "$work/tarball.log" >&2
    fail "$tarball does not build and pass its tests without git"
fi

# authenticode_digest PROGRAM: the Authenticode digest of PROGRAM, what a signature of it covers, as
# osslsigncode verify calculates it. Debian 12's osslsigncode (2.5) has no extract-data, and
# calculates the digest only of a signed program, so an unsigned one is signed first, with a
# certificate made for the purpose.
authenticode_digest() {
    local program=$1
    if ! osslsigncode verify -in "$program" 2>&1 | grep -q '^Calculated message digest'; then
        [ -f "$work/digest.pem" ] ||
            openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=digest \
                -keyout "$work/digest-key.pem" -out "$work/digest.pem" 2>/dev/null
        rm -f "$work/digest.exe"
        osslsigncode sign -certs "$work/digest.pem" -key "$work/digest-key.pem" -h sha256 \
            -in "$program" -out "$work/digest.exe" >/dev/null
        program=$work/digest.exe
    fi
    osslsigncode verify -in "$program" 2>&1 |
        sed -n 's/^Calculated message digest *: *\([0-9A-F]*\).*/\1/p' | head -n 1
}

# Each ZIP's goboard.exe: signed, verified against the CA, its version resource kept, and what
# its signature covers is the unsigned program that the tarball builds.
for preset in windows windows-x86; do
    failed_before=$failures
    name=$(basename "$(ls build/"$preset"/goboard-"$version"-win*.zip)")
    folder=${name%.zip}
    mkdir -p "$work/$preset/released" "$work/$preset/built"
    (cd "$work/$preset/released" && cmake -E tar xf "$release/$name")
    signed=$work/$preset/released/$folder/goboard.exe
    unsigned=$work/$preset/built/$folder/goboard.exe
    osslsigncode verify -CAfile "$ca" -in "$signed" >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log" >&2; fail "$name: goboard.exe does not verify"; }
    GOBOARD_VERSION=$version GOBOARD_LICENSE=LICENSE GOBOARD_FIXTURE=tests/board.gbk \
        bash tests/check-goboard.sh version-resource exiftool \
        "$(sed -n 's/^CMAKE_RC_COMPILER:FILEPATH=//p' build/"$preset"/CMakeCache.txt)" "$signed" \
        >/dev/null || fail "$name: the signed goboard.exe lost its version resource"
    if [ $built = no ]; then
        fail "$name: not compared with the program of the source tarball, which did not build"
        continue
    fi
    (cd "$work/$preset/built" && cmake -E tar xf "$source_tree/build/$preset/$name")
    osslsigncode verify -CAfile "$ca" -in "$unsigned" >/dev/null 2>&1 &&
        fail "$name: the unsigned goboard.exe verifies too"
    signed_digest=$(authenticode_digest "$signed")
    unsigned_digest=$(authenticode_digest "$unsigned")
    [ -n "$signed_digest" ] && [ "$signed_digest" = "$unsigned_digest" ] || {
        fail "$name: what the signature covers ($signed_digest) is not the program that the" \
            "source tarball builds ($unsigned_digest)"
        if command -v diffoscope >/dev/null; then diffoscope "$unsigned" "$signed" >&2 || true; fi
    }
    diff -r -x goboard.exe "$work/$preset/built" "$work/$preset/released" >&2 ||
        fail "$name: holds other files than the ZIP that the source tarball builds (above)"
    [ "$failures" -gt "$failed_before" ] ||
        echo "$name: goboard.exe verifies, keeps its version resource, and is signed as the" \
            "tarball builds it"
done

# linked_in MAP: each library file that the link map shows a part of in the program: the archives
# that gave members, and the objects loaded whole. Those of the program's own build are left out.
linked_in() {
    awk '/^Archive member included/ { members = 1; next }
         members && /^$/ { if (listed) members = 0; next }
         members && /^[^ ]/ { listed = 1; sub(/\(.*/, ""); print }
         /^LOAD / && $2 ~ /\.o$/ { print $2 }' "$1" | grep -v '^CMakeFiles/' | sort -u
}
# Each package holds the notice of every library linked into its program. A library that this
# table does not know fails, until its notice is known and packed.
for preset in "${presets[@]}"; do
    failed_before=$failures
    map=build/$preset/goboard.map
    checksum=$(ls build/"$preset"/goboard?"$version"?*.sha256)
    package=$release/$(basename "${checksum%.sha256}")
    name=$(basename "$package")
    contents=$work/contents-$preset
    mkdir "$contents"
    case $name in
    *.deb) dpkg-deb -x "$package" "$contents" ;;
    *.rpm) (cd "$contents" && rpm2cpio "$package" | cpio -idm --quiet) ;;
    *) (cd "$contents" && cmake -E tar xf "$package") ;;
    esac
    notice=$(find "$contents" -name NOTICE)
    needs=()
    while read -r library; do
        case ${library##*/} in
        libc.a) needs+=(glibc) ;;
        # The C library's start files carry an unlimited link permission; GCC's runtime, the GCC
        # Runtime Library Exception.
        crt1.o | Scrt1.o | crti.o | crtn.o | libc_nonshared.a) ;;
        libgcc.a | libgcc_eh.a | crtbegin*.o | crtend*.o) ;;
        crt2.o | libmingw32.a | libmingwex.a | libmsvcrt.a | libkernel32.a) needs+=(mingw-w64) ;;
        *) fail "$name: its program links $library, of which no notice is known" ;;
        esac
    done < <(linked_in "$map")
    mapfile -t needs < <(printf '%s\n' "${needs[@]}" | sort -u)
    for library in "${needs[@]}"; do
        case $library in
        glibc)
            glibc_version=$(sed 's/^glibc //' build/"$preset"/c-library.txt)
            grep -q "built from Debian's glibc $glibc_version\." "$notice" 2>/dev/null ||
                fail "$name: links the GNU C Library, and no NOTICE names Debian's glibc" \
                    "$glibc_version"
            cmp -s "$(dirname "$notice")/LGPL-2.1" /usr/share/common-licenses/LGPL-2.1 ||
                fail "$name: links the GNU C Library, and holds no LGPL-2.1 beside its NOTICE"
            if [ -e "$release/glibc_$glibc_version.dsc" ] ||
                [ -e "$release/glibc-source_${glibc_version}_all.deb" ]; then
                :
            elif [ $allow_missing_source = yes ]; then
                echo "$name: the release lacks the source of glibc $glibc_version (allowed here)"
            else
                fail "$name: the release lacks the source of glibc $glibc_version"
            fi
            ;;
        mingw-w64)
            grep -q '^License: ZPL-2.1$' "$notice" 2>/dev/null &&
                grep -q "^Copyright: .* the mingw-w64 project$" "$notice" ||
                fail "$name: links the MinGW-w64 runtime, and no NOTICE holds its notice"
            ;;
        esac
    done
    [ "$failures" -gt "$failed_before" ] ||
        echo "$name: carries the notices of what it links in" \
            "(${needs[*]:-nothing that asks for one})"
done

# Without a key the command refuses, and writes nothing.
if env -u GOBOARD_OPENPGP_KEY tools/release "$work/refused" 2>"$work/refused.log"; then
    fail "tools/release made a release without GOBOARD_OPENPGP_KEY"
fi
grep -q 'GOBOARD_OPENPGP_KEY is not set' "$work/refused.log" ||
    fail "tools/release without a key did not name GOBOARD_OPENPGP_KEY: $(cat "$work/refused.log")"
[ -e "$work/refused" ] && fail "tools/release without a key wrote $work/refused"

[ "$failures" -eq 0 ]
