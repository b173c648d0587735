#!/usr/bin/env bash
# Holds a package to what its program links in: the build's reading of its link map
# (linked-members.tsv, from cmake/linked-code.cmake) must list every archive member and object
# file that the map names, each with a row of the table (cmake/linked-code.tsv); then the
# package's NOTICE must hold the text of every notice that the linked members' rows name, and name
# each such library by the Debian source package and version that its files came from, count as
# many of its files as the map does, and say where the LGPL's text is where it is; and its bill of
# materials, goboard.cdx.json, and the one beside the package (tests/check-bom.py) must name each
# library linked in as the listing gives it, what the package needs at run time, and the program's
# and the package's SHA-256.
#
#   check-notices.sh PACKAGE MAP LISTING TABLE NOTICES SCHEMAS
#     PACKAGE: the .tar.gz, .deb, .rpm or .zip, or a folder that holds one unpacked
#     LISTING: the build's linked-members.tsv
#     NOTICES: the folder of the notices' templates (cmake/notices)
#     SCHEMAS: CycloneDX 1.6's schemas. The check skips (77), after the rest, where they,
#              python3-jsonschema, node or the CycloneDX library (GOBOARD_CYCLONEDX_LIBRARY, the
#              node_modules of npm ci in a copy of tests/cyclonedx) are absent
set -euo pipefail
[ $# -eq 6 ] || { echo "usage: check-notices.sh PACKAGE MAP LISTING TABLE NOTICES SCHEMAS" >&2; exit 2; }
package=$(realpath "$1") map=$2 listing=$3 table=$4 notices=$5
# A release built from an unpacked source tarball names the schemas beside its clone.
schemas=${GOBOARD_CYCLONEDX_SCHEMAS:-$6}
tests=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$tests/common.sh"

name=$(basename "$package")
if [ -d "$package" ]; then
    contents=$package name="the package unpacked in $package"
else
    contents=$work/contents
    unpack_package "$package" "$contents"
fi
notice=$(find "$contents" -name NOTICE -type f | head -n 1)
bom=$(find "$contents" -name goboard.cdx.json -type f | head -n 1)
[ -n "$notice" ] || fail "$name: no NOTICE"

# The map is goboard's own link's, not another program's of the build that wrote over it.
objects=$(sed -n 's|^LOAD \(CMakeFiles/[^/]*\.dir\)/.*|\1|p' "$map" | sort -u)
[ "$objects" = CMakeFiles/goboard.dir ] ||
    fail "$map: not goboard's link map: it loads the objects of ${objects:-no target}"
# Each file that the link took part of, read here from the map itself: an archive's member as
# PATH(MEMBER) at the start of a line of the map's first part, or an object file loaded whole. The
# program's own objects have relative paths. The listing must name each by its real path.
{
    sed -n '/^Linker script and memory map/q; s|^\(/[^ \t(]*([^ \t)]*)\).*|\1|p' "$map"
    sed -n 's|^LOAD \(/.*\.o\)$|\1|p' "$map"
} | while IFS= read -r item; do
    path=${item%%(*}
    echo "$(realpath -m "$path")${item#"$path"}"
done | LC_ALL=C sort >"$work/linked"
[ -s "$work/linked" ] || fail "$map: names no library member or object file"
grep -v '^#' "$listing" >"$work/listed" || true
cut -f 1 "$work/listed" | LC_ALL=C sort >"$work/listed-members"
while IFS= read -r item; do
    fail "$name: its program links $item, which $listing does not list"
done < <(LC_ALL=C comm -23 "$work/linked" "$work/listed-members")
while IFS= read -r item; do
    fail "$listing lists $item, which $map does not name"
done < <(LC_ALL=C comm -13 "$work/linked" "$work/listed-members")
# Each member's sources, licence and notices: a row of the table.
grep -v '^#' "$table" | cut -f 3-5 | LC_ALL=C sort -u >"$work/rows"
while IFS= read -r row; do
    fail "$listing gives a member the sources, licence and notices '$row', which no row of $table gives"
done < <(cut -f 2-4 "$work/listed" | LC_ALL=C sort -u | LC_ALL=C comm -23 - "$work/rows")

# Each notice that a member's row names: its template's lines without a fact filled in are in
# NOTICE, and NOTICE names its library's source package at the version that the link took it from
# ("built from Debian's SOURCE VERSION.").
if [ -n "$notice" ] && [ -s "$work/listed" ]; then
    tr -s ' \n' ' ' <"$notice" >"$work/notice-text"
    while IFS=$'\t' read -r _ _ _ row_notices source version _; do
        [ "$row_notices" = - ] && continue
        for key in ${row_notices//,/ }; do
            echo "$key $source $version"
        done
    done <"$work/listed" | sort -u >"$work/needed"
    while read -r key source version; do
        [ -f "$notices/$key.in" ] || { fail "$table names the notice $key, not in $notices"; continue; }
        while IFS= read -r line; do
            [[ -z $line || $line == *@*@* ]] && continue
            grep -qF -- "$(echo "$line" | tr -s ' ')" "$work/notice-text" ||
                fail "$name: its NOTICE lacks the $key notice's line '$line'"
        done <"$notices/$key.in"
    done <"$work/needed"
    while read -r source version; do
        grep -qF "built from Debian's $source $version." "$work/notice-text" ||
            fail "$name: links $source $version, which its NOTICE does not name"
    done < <(cut -d ' ' -f 2,3 "$work/needed" | sort -u)
fi
[ "$failures" -eq 0 ] && echo "$name: NOTICE holds the notices of what its program links in" \
    "($(cut -f 1 "$work/needed" -d ' ' | sort -u | tr '\n' ' ')from $(wc -l <"$work/linked") files)"

# Where NOTICE says the LGPL's text is, which must be there: in the package, or, for a DEB, on
# every Debian system (base-files' /usr/share/common-licenses).
if [ -n "$notice" ] && grep -q "LGPL-2.1" "$notice"; then
    lgpl=$(tr -s ' \n' ' ' <"$notice" | { grep -o 'in /[^ ]*LGPL-2\.1' || true; } | head -n 1 | cut -c 4-)
    case $name:$lgpl in
    *.deb:/usr/share/common-licenses/LGPL-2.1) ;;
    *:)
        if tr -s ' \n' ' ' <"$notice" | grep -q 'in the file LGPL-2\.1 beside this one'; then
            [ -f "$(dirname "$notice")/LGPL-2.1" ] || fail "$name: its NOTICE puts the LGPL's text beside it, and it is not"
        else
            fail "$name: its NOTICE names the LGPL and not where its text is"
        fi
        ;;
    *.deb:*) fail "$name: its NOTICE puts the LGPL's text at $lgpl, not in /usr/share/common-licenses" ;;
    *) [ -f "$contents$lgpl" ] ||
        fail "$name: its NOTICE puts the LGPL's text at $lgpl, which the package does not hold" ;;
    esac
fi

# The bill of materials, in the package and beside it.
# Each library with the number of files that the link took of it, which NOTICE and the bill count.
cut -f 5-9 "$work/listed" | sort | uniq -c | sed 's/^ *//' >"$work/libraries"
while read -r count source _; do
    said=$(tr -s ' \n' ' ' <"$notice" | { grep -o "($source), [0-9]* of its object files" || true; })
    [ -z "$said" ] || [ "$said" = "($source), $count of its object files" ] ||
        fail "$name: its NOTICE says '$said', and the program links $count of $source's files"
done <"$work/libraries"
program=$(find "$contents" -type f \( -name goboard -o -name goboard.exe \) | head -n 1)
beside=()
[ -d "$package" ] || beside=("$package" "$package.cdx.json")
if [ -z "$bom" ]; then
    fail "$name: no goboard.cdx.json"
elif ! command -v python3 >/dev/null; then
    skip "$name: its bill of materials not read, not validated: no python3 here"
else
    status=0
    python3 "$tests/check-bom.py" "$bom" "$program" "$work/libraries" "$schemas" "${beside[@]}" ||
        status=$?
    case $status in
    0) ;;
    77) skip "$name: its bill of materials checked, and not validated (above)" ;;
    *) fail "$name: its bill of materials (above)" ;;
    esac
fi
[ "$failures" -eq 0 ]
