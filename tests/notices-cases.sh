#!/usr/bin/env bash
# The checks of what a package's program links in, on this build as it is and on it with one fault
# that each check must catch (run under expect-failure.sh):
#
#   notices-cases.sh CASE BUILD VERSION CMAKE COMPILER SCHEMAS [PACKAGE]
#     CASE: notices (check-notices.sh on the package that cpack made), licences (check-licences.py
#           on the build's listing, its NOTICE and the bill beside the package), or a fault:
#       wrong-notice-version: the package unpacked, its NOTICE's first library version changed;
#       unlisted-member-build: the table without its crtbegin rows, which every program links
#           (GCC's or MinGW-w64's), read by the build's own step, which must stop;
#       unlisted-member-notices: the map with a member that the build's listing does not hold;
#       listing-off-table: the listing with its first member's licence other than its row's;
#       bsd-header: a BSD licence at the head of a source file that every program of its kind
#           links, in a copy of the sources whose other files are links to the originals;
#       uc-notice-left-out: the table with its rows' notices of the University of California left
#           out, the listing and NOTICE made again from it.
#     BUILD: the build tree; VERSION: goboard's; CMAKE and COMPILER: the build's; SCHEMAS: CycloneDX
#     1.6's schemas, for check-notices.sh; PACKAGE: the package, where it is not cpack's in BUILD
#     (the .deb that dpkg-buildpackage wrote beside the source tree)
set -euo pipefail
[ $# -eq 6 ] || [ $# -eq 7 ] ||
    { echo "usage: notices-cases.sh CASE BUILD VERSION CMAKE COMPILER SCHEMAS [PACKAGE]" >&2; exit 2; }
case=$1 build=$2 version=$3 cmake=$4 compiler=$5 schemas=$6
tests=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$tests")
table=$top/cmake/linked-code.tsv listing=$build/linked-members.tsv
t=$(mktemp -d) && trap 'rm -rf "$t"' EXIT
# shellcheck source=tools/shared.sh
source "$top/tools/shared.sh" # unpack_package

packages=("$build"/goboard?"$version"?*.sha256) package=${7:-${packages[0]%.sha256}}
need_package() {
    [ -f "$package" ] || { echo "no package $package: make it (cpack, dpkg-buildpackage) first" >&2; exit 2; }
}
need_python() {
    command -v python3 >/dev/null || { echo "skipped: no python3 here"; exit 77; }
}
check_notices() { # PACKAGE MAP [LISTING]
    bash "$tests/check-notices.sh" "$1" "$2" "${3:-$listing}" "$table" "$top/cmake/notices" "$schemas"
}
linked_code() { # TABLE OUTPUT_DIR
    "$cmake" -D MAP="$build/goboard.map" -D TABLE="$1" -D COMPILER="$compiler" -D OUTPUT_DIR="$2" \
        -P "$top/cmake/linked-code.cmake"
}
write_notice() { # TABLE DIR: DIR/NOTICE from DIR/linked-members.tsv
    "$cmake" -D LISTING="$2/linked-members.tsv" -D TABLE="$1" -D NOTICES="$top/cmake/notices" \
        -D FACTS="$build/notice-facts.cmake" -D OUTPUT="$2/NOTICE" -P "$top/cmake/notices.cmake"
}

case $case in
notices)
    need_package
    check_notices "$package" "$build/goboard.map"
    ;;
wrong-notice-version)
    need_package
    unpack_package "$package" "$t"
    notice=$(find "$t" -name NOTICE)
    sed -i -E "0,/built from Debian's [a-z0-9-]+ [0-9]/s//&.0-wrong/" "$notice"
    grep -q -- -wrong "$notice" || { echo "$notice names no library version to change" >&2; exit 2; }
    check_notices "$t" "$build/goboard.map"
    ;;
unlisted-member-build)
    grep -v '^crtbegin' "$table" >"$t/table.tsv"
    linked_code "$t/table.tsv" "$t"
    ;;
unlisted-member-notices)
    need_package
    # An archive that it links, or, for a program that links only object files, the C library's
    # archive beside its start files.
    map=$build/goboard.map
    archive=$(grep -m 1 -o '^/[^ (]*\.a(' "$map" | tr -d '(') || true
    [ -n "$archive" ] || archive=$(dirname "$(grep -m 1 -o '^LOAD /.*\.o$' "$map" | cut -c 6-)")/libc.a
    [ -f "$archive" ] || { echo "$map names no archive's member, and $archive is not there" >&2; exit 2; }
    { echo "$archive(goboard-unlisted.o)"; echo "                              goboard.o (main)"; cat "$map"; } >"$t/goboard.map"
    check_notices "$package" "$t/goboard.map"
    ;;
listing-off-table)
    need_package
    awk -F '\t' -v OFS='\t' '!/^#/ && !done { $3 = "MIT"; done = 1 } 1' "$listing" >"$t/listing.tsv"
    check_notices "$package" "$build/goboard.map" "$t/listing.tsv"
    ;;
licences)
    need_python
    bom=$package.cdx.json
    [ -f "$bom" ] || { echo "no bill of materials $bom: make the package (cpack, dpkg-buildpackage) first" >&2; exit 2; }
    exec python3 "$tests/check-licences.py" "$listing" "$build/NOTICE" "$bom"
    ;;
bsd-header)
    need_python
    sources=${GOBOARD_LINKED_SOURCES:-$HOME/.cache/goboard/linked-sources}
    if cut -f 5 "$listing" | grep -qx mingw-w64; then
        targets=("$sources"/mingw-w64_*/mingw-w64-crt/crt/crtexe.c)
    else
        targets=("$sources"/glibc_*/csu/init.c)
    fi
    [ -f "${targets[0]}" ] || { echo "skipped: no ${targets[0]} (the licences test fetches it)"; exit 77; }
    cp -as "$sources"/. "$t/sources"
    file=$t/sources/${targets[0]#"$sources"/}
    rm "$file"
    {
        printf '%s\n' '/* Copyright (c) 2027 A. Contributor' ' All rights reserved.' '' \
            ' Redistribution and use in source and binary forms, with or without modification, are' \
            ' permitted provided that the following conditions are met:' \
            ' 1. Redistributions of source code must retain the above copyright notice, this list of' \
            '    conditions and the following disclaimer.' \
            ' 2. Redistributions in binary form must reproduce the above copyright notice, this list of' \
            '    conditions and the following disclaimer in the documentation and/or other materials' \
            '    provided with the distribution.' '' \
            ' THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS" AND ANY EXPRESS' \
            ' OR IMPLIED WARRANTIES ARE DISCLAIMED. */'
        cat "${targets[0]}"
    } >"$file"
    GOBOARD_LINKED_SOURCES=$t/sources exec python3 "$tests/check-licences.py" "$listing" "$build/NOTICE"
    ;;
uc-notice-left-out)
    need_python
    sed 's/,glibc-uc-bsd$//' "$table" >"$t/table.tsv"
    ! cmp -s "$table" "$t/table.tsv" || { echo "$table has no row with the notice glibc-uc-bsd" >&2; exit 2; }
    { linked_code "$t/table.tsv" "$t" && write_notice "$t/table.tsv" "$t"; } >"$t/log" 2>&1 ||
        { cat "$t/log"; exit 2; }
    exec python3 "$tests/check-licences.py" "$t/linked-members.tsv" "$t/NOTICE"
    ;;
*)
    echo "notices-cases.sh: no case $case" >&2
    exit 2
    ;;
esac
