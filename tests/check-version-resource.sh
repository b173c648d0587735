#!/usr/bin/env bash
# What Explorer's Properties show of goboard.exe: its name, version and copyright, read by exiftool,
# which shows the first language's block; and both blocks, U.S. English and Simplified Chinese with
# its description in Chinese, read by windres.
#
#   check-version-resource.sh VERSION LICENSE DESCRIPTION EXIFTOOL WINDRES PROGRAM
#
# VERSION is the project's, LICENSE the licence file whose copyright line the resource carries, and
# DESCRIPTION the English description that the build gives it. An EXIFTOOL or WINDRES that is not
# there (an empty name or CMake's NAME-NOTFOUND) is left out; with neither, the check skips (77).
set -u # not -e or pipefail: each check counts its failure and the next one runs; grep -q may end a pipe early
source "$(dirname "$0")/common.sh"

version=$1 license=$2 english=$3 exiftool=$4 windres=$5 program=$6
command -v "$exiftool" >/dev/null || exiftool=
[[ $(basename "$windres") == *windres* ]] && command -v "$windres" >/dev/null || windres=
[ -n "$exiftool$windres" ] || skip "neither exiftool nor windres here to read the version" \
    "resource (given '$4' and '$5')"
if [ -n "$exiftool" ]; then
    copyright=$(copyright_line "$license")
    cat >"$work/want" <<EOF
FileVersionNumber: $version.0
ProductVersionNumber: $version.0
FileVersion: $version
ProductVersion: $version
OriginalFileName: goboard.exe
ProductName: goboard
LegalCopyright: $copyright
EOF
    LC_ALL=C "$exiftool" -S -FileVersionNumber -ProductVersionNumber -FileVersion -ProductVersion \
        -OriginalFileName -ProductName -LegalCopyright "$program" >"$work/got" ||
        fail "version-resource: $exiftool could not read $program"
    diff "$work/want" "$work/got" >&2 || fail "version-resource: not the expected version resource"
    LC_ALL=C "$exiftool" -S -FileDescription "$program" | grep -q '^FileDescription: .' ||
        fail "version-resource: no FileDescription"
else
    echo "no exiftool here: the version resource is read by windres alone"
fi
if [ -n "$windres" ]; then
    LC_ALL=C "$windres" -i "$program" -O rc >"$work/rc" || fail "version-resource: $windres could not read $program"
    # A resource string's UTF-16 escapes, decoded.
    decode() { perl -CS -pe 's/\\x([0-9a-fA-F]{4})/chr hex $1/ge'; }
    # description BLOCK: the FileDescription of the language block BLOCK.
    description() {
        sed -n "/BLOCK \"$1\"/,/END/s/^ *VALUE \"FileDescription\", L*\"\(.*\)\"$/\1/p" "$work/rc" |
            decode
    }
    grep -q 'VALUE "Translation", 0x409, 1200, 0x804, 1200$' "$work/rc" ||
        fail "version-resource: the translations are not U.S. English and Simplified Chinese"
    [ "$(description 040904B0)" = "$english" ] ||
        fail "version-resource: the English description is '$(description 040904B0)'"
    # Written out here, not taken from the build, which encodes it for the resource.
    want='以 GBK 文本输出一张围棋棋盘'
    [ "$(description 080404B0)" = "$want" ] ||
        fail "version-resource: the Chinese description is '$(description 080404B0)', not '$want'"
else
    echo "no windres here: the Simplified Chinese block is not read"
fi

[ "$failures" -eq 0 ]
