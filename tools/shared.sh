# What the release tools, CI and the tests share; they source it. Each fact of the source tree is
# read one way, by cmake/facts.cmake, which the build includes too: the version, the change log's
# entry day, the publisher's facts, the package presets; and each package is unpacked one way.
# shellcheck shell=bash

# goboard_facts SOURCE: the facts of the source tree SOURCE, one NAME=VALUE a line.
goboard_facts() {
    cmake -P "$1/cmake/facts.cmake"
}

# goboard_fact SOURCE NAME: the value of the fact NAME of the source tree SOURCE.
goboard_fact() {
    local facts
    facts=$(goboard_facts "$1") || return
    sed -n "s/^$2=//p" <<<"$facts"
}

# publisher_facts SOURCE: packaging/publisher.txt's facts, one NAME=VALUE a line.
publisher_facts() {
    cmake -D facts=publisher -P "$1/cmake/facts.cmake"
}

# goboard_version SOURCE: the version that SOURCE/CMakeLists.txt's project() gives.
goboard_version() {
    goboard_fact "$1" GOBOARD_VERSION
}

# package_presets SOURCE: the package presets of SOURCE/CMakePresets.json, one a line.
package_presets() {
    local line names
    line=$(goboard_fact "$1" GOBOARD_PACKAGE_PRESETS) || return
    read -ra names <<<"$line"
    [ ${#names[@]} -eq 0 ] || printf '%s\n' "${names[@]}"
}

# unpack_package PACKAGE DIR: the files that the package PACKAGE (a Debian package, an RPM, a
# tarball or a ZIP) installs, unpacked into DIR, which it makes.
unpack_package() {
    local package
    package=$(realpath -- "$1") || return
    mkdir -p -- "$2" || return
    case $package in
    *.deb) dpkg-deb -x "$package" "$2" ;;
    *.rpm) (cd "$2" && rpm2cpio "$package" | cpio -idm --quiet) ;;
    *) (cd "$2" && cmake -E tar xf "$package") ;;
    esac
}

# path_without DIR PATTERN...: DIR, made to be a PATH that holds every program of /usr/bin and
# /bin but those whose names match a glob PATTERN, as a machine without them has.
path_without() {
    local dir=$1 program pattern
    shift
    mkdir -p -- "$dir" || return
    for program in /usr/bin/* /bin/*; do
        for pattern in "$@"; do
            # shellcheck disable=SC2053 # the pattern is a glob
            [[ ${program##*/} != $pattern ]] || continue 2
        done
        [ -e "$dir/${program##*/}" ] || ln -s "$program" "$dir/"
    done
}

# build_environment SOURCE PRESET...: the build environment of the configured build trees of the
# presets under SOURCE/build, as goboard-<version>.buildinfo ends with it: the Debian release, the
# architecture, SOURCE_DATE_EPOCH (the environment's, which every build of the release is given),
# and the installed version of every Debian package whose files reach a release file. Those are
# the packages of the programs and libraries that each build tree's compiler runs and links (as
# CMake's file API, its cache and the compiler name them), and of the tools that make the
# packages, the source tarball and the signatures.
build_environment() {
    local source=$1 preset tree cache compiler variable file
    shift
    local native
    native=$(dpkg --print-architecture)
    local files=() packages=(cmake cmake-data dpkg dpkg-dev rpm librpmbuild9 gzip tar git
        "liblzma5:$native" "libzstd1:$native" "zlib1g:$native" osslsigncode gnupg gpg gpg-agent
        debhelper libdebhelper-perl dh-strip-nondeterminism libfile-stripnondeterminism-perl dwz)
    for preset in "$@"; do
        tree=$source/build/$preset
        cache=$tree/CMakeCache.txt
        # The compiler that the configure found, as CMake's file API gives it: asked for, and the
        # tree configured again to answer.
        mkdir -p "$tree/.cmake/api/v1/query"
        : >"$tree/.cmake/api/v1/query/toolchains-v1"
        cmake "$tree" >/dev/null || return
        compiler=$(python3 -c 'import glob, json, os, sys
reply = sys.argv[1]
index = json.load(open(max(glob.glob(os.path.join(reply, "index-*.json")))))
toolchains = json.load(open(os.path.join(reply, index["reply"]["toolchains-v1"]["jsonFile"])))
print(next(toolchain["compiler"]["path"] for toolchain in toolchains["toolchains"]
           if toolchain["language"] == "CXX"))' "$tree/.cmake/api/v1/reply") || return
        files+=("$compiler")
        for variable in CMAKE_AR CMAKE_RANLIB CMAKE_STRIP CMAKE_LINKER CMAKE_OBJCOPY CMAKE_OBJDUMP \
            CMAKE_RC_COMPILER; do
            files+=("$(sed -n "s/^$variable:[A-Z]*=//p" "$cache")")
        done
        for file in cc1plus collect2 ld as; do
            files+=("$("$compiler" -print-prog-name="$file")")
        done
        for file in libc.a libc.so crt1.o crti.o crt2.o libgcc.a libgcc_eh.a libstdc++.a \
            libmingw32.a libmingwex.a libmsvcrt.a libkernel32.a libpthread.a; do
            files+=("$("$compiler" -print-file-name="$file")")
        done
    done
    # The package of each file that is there (a name that the compiler gives back is not).
    while read -r file; do
        packages+=("$({ LC_ALL=C dpkg-query --search "$file" 2>/dev/null || true; } | sed -n '1s/[:,] .*//p')")
    done < <(for file in "${files[@]}"; do
        [[ $file != /* ]] || [ ! -e "$file" ] || realpath "$file"
    done | LC_ALL=C sort -u)
    echo "Debian: $(cat /etc/debian_version)"
    echo "Architecture: $(dpkg --print-architecture)"
    echo "SOURCE_DATE_EPOCH: ${SOURCE_DATE_EPOCH:?the time that the release is dated by}"
    echo "Installed-Build-Depends:"
    # shellcheck disable=SC2016 # dpkg-query's own fields
    printf '%s\n' "${packages[@]}" | grep -v '^$' | LC_ALL=C sort -u |
        { LC_ALL=C xargs dpkg-query --show --showformat=' ${binary:Package} (= ${Version})\n' 2>/dev/null || true; } |
        LC_ALL=C sort
}

# notice_files NOTICE: the release's files that NOTICE names (the C library's source, goboard's
# own), one a line, each once: a reader is sent to each, so the release must hold it.
notice_files() {
    LC_ALL=C grep -oE '[A-Za-z0-9][A-Za-z0-9.+~_-]*\.(dsc|deb|rpm|zip|tar\.[a-z0-9]+)' "$1" | LC_ALL=C sort -u
}

# dsc_files DSC: "SHA-256 SIZE NAME" of each file that the Debian source control file DSC lists.
dsc_files() {
    sed -n '/^Checksums-Sha256:$/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) \([0-9]*\) \(.*\)$/\1 \2 \3/p' "$1"
}

# authenticode_digest PROGRAM WORK: the Authenticode digest of PROGRAM, what a signature of it
# covers, as osslsigncode verify calculates it. Debian 12's osslsigncode (2.5) has no extract-data,
# and calculates the digest only of a signed program, and only once it has CA certificates to
# verify against, so an unsigned one is signed first, in the folder WORK, with a certificate made
# there for the purpose, which is also the CA file that every program is verified against (verify
# fails on a signature that it cannot trust, and still calculates the digest).
authenticode_digest() {
    local program=$1 work=$2 report
    [ -f "$work/digest.pem" ] ||
        openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=digest \
            -keyout "$work/digest-key.pem" -out "$work/digest.pem" 2>/dev/null
    report=$(LC_ALL=C osslsigncode verify -CAfile "$work/digest.pem" -in "$program" 2>&1 || true)
    if ! grep -q '^Calculated message digest' <<<"$report"; then
        rm -f "$work/digest.exe"
        osslsigncode sign -certs "$work/digest.pem" -key "$work/digest-key.pem" -h sha256 \
            -in "$program" -out "$work/digest.exe" >/dev/null
        report=$(LC_ALL=C osslsigncode verify -CAfile "$work/digest.pem" -in "$work/digest.exe" 2>&1 || true)
    fi
    sed -n 's/^Calculated message digest *: *\([0-9A-Fa-f]*\).*/\1/p' <<<"$report" | head -n 1
}

# openpgp_sign FILE: FILE.asc, the detached signature of FILE by GOBOARD_OPENPGP_KEY; never asks
# for a passphrase on the terminal.
openpgp_sign() {
    gpg --batch --yes --armor --local-user "$GOBOARD_OPENPGP_KEY" --detach-sign \
        --output "$1.asc" "$1" </dev/null
}

# same_but_signature A B FOLDER: the ZIPs unpacked in A and B, each holding FOLDER, are the same
# but for goboard.exe and what signing it changes in the bill of materials; says what differs.
same_but_signature() {
    LC_ALL=C diff -r -x goboard.exe -x goboard.cdx.json "$1" "$2" &&
        diff <(bom_core "$1/$3/goboard.cdx.json") <(bom_core "$2/$3/goboard.cdx.json")
}

# bom_core FILE: the bill of materials FILE without its serial number and its SHA-256 values, which
# signing goboard.exe changes, so that a signed ZIP's bill compares with the unsigned one's; the
# package test holds each bill's values to the package's own files.
bom_core() {
    python3 -c 'import json, sys


def core(node):
    if isinstance(node, dict):
        return {key: core(value) for key, value in node.items() if key not in ("serialNumber", "hashes")}
    if isinstance(node, list):
        return [core(value) for value in node]
    return node


print(json.dumps(core(json.load(open(sys.argv[1], encoding="utf-8"))), indent=1, sort_keys=True))' "$1"
}

# debian_architectures: the architectures of the release's Debian packages, one a line.
debian_architectures() {
    printf '%s\n' amd64 arm64
}

# debian_package SOURCE ARCH: goboard_<version>_ARCH.deb and its bill of materials beside it, in
# SOURCE's parent folder, built by dpkg-buildpackage from SOURCE with packaging/debian as debian/,
# in the build tree SOURCE/build/deb-ARCH, whose tests labelled package check the .deb after. The
# change log is made of CHANGELOG.md's entry, signed by GOBOARD_MAINTAINER (the environment's, else
# packaging/publisher.txt's). Another architecture than this machine's is cross-built with the
# project's toolchain file, whose tests, the build's and the package's, run under qemu-user.
debian_package() {
    local source=$1 arch=$2 maintainer cross=()
    maintainer=${GOBOARD_MAINTAINER:-$(goboard_fact "$source" GOBOARD_MAINTAINER)}
    rm -rf "$source/debian"
    cp -R "$source/packaging/debian" "$source/debian"
    cmake -D CHANGELOG="$source/CHANGELOG.md" -D VERSION="$(goboard_version "$source")" \
        -D MAINTAINER="$maintainer" -D OUTPUT="$source/debian/changelog" -P "$source/cmake/changelog.cmake"
    [ "$arch" = "$(dpkg --print-architecture)" ] || cross=(-a "$arch" -Pcross)
    (cd "$source" && dpkg-buildpackage -b -us -uc "${cross[@]}")
}
