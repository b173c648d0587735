#!/usr/bin/env bash
# Holds a package to what its program links in: reads the program's link map member by member
# against the table (cmake/linked-code.tsv) and fails on a member that the table does not list;
# then the package's NOTICE must hold the text of every notice that the linked members' rows name,
# and name each such library by the Debian source package and version that dpkg-query says its
# files came from, count as many of its files as the map does, and say where the LGPL's text is
# where it is; and its bill of materials, goboard.cdx.json, and the one beside the package
# (tests/check-bom.py) must name each library linked in as the map and dpkg-query give it, what
# the package needs at run time, and the program's and the package's SHA-256.
#
#   check-notices.sh PACKAGE MAP TABLE NOTICES SCHEMAS
#     PACKAGE: the .tar.gz, .deb, .rpm or .zip, or a folder that holds one unpacked
#     NOTICES: the folder of the notices' templates (cmake/notices)
#     SCHEMAS: CycloneDX 1.6's schemas. The check skips (77), after the rest, where they,
#              python3-jsonschema, node or the CycloneDX library (GOBOARD_CYCLONEDX_LIBRARY, the
#              node_modules of npm ci in a copy of tests/cyclonedx) are absent
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: check-notices.sh PACKAGE MAP TABLE NOTICES SCHEMAS" >&2; exit 2; }
package=$(realpath "$1") map=$2 table=$3 notices=$4
# A release built from an unpacked source tarball names the schemas beside its clone.
schemas=${GOBOARD_CYCLONEDX_SCHEMAS:-$5}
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

# Each file that the link took part of: an archive's member as PATH(MEMBER), from the map's first
# part, or an object file loaded whole. The program's own objects have relative paths.
awk '/^Linker script and memory map/ { script = 1 }
     !script && match($0, /^\/[^ \t(]+\([^ \t)]+\)/) { print substr($0, 1, RLENGTH) }
     script && /^LOAD \/.*\.o$/ { print $2 }' "$map" >"$work/linked"
[ -s "$work/linked" ] || fail "$map: names no library member or object file"
# The map is goboard's own link's, not another program's of the build that wrote over it.
objects=$(sed -n 's|^LOAD \(CMakeFiles/[^/]*\.dir\)/.*|\1|p' "$map" | sort -u)
[ "$objects" = CMakeFiles/goboard.dir ] ||
    fail "$map: not goboard's link map: it loads the objects of ${objects:-no target}"

# Each linked file by its real path, and the Debian source package and version that it came from.
declare -A real_of source_of
while IFS= read -r item; do
    path=${item%%(*}
    if [ -z "${real_of[$path]:-}" ]; then
        real=$(realpath -m "$path")
        real_of[$path]=$real
        owner=$(LC_ALL=C dpkg-query --search "$real" 2>/dev/null | sed -n '1s/: .*//p' | sed 's/, .*//')
        if [ -n "$owner" ]; then
            source_of[$path]=$(LC_ALL=C dpkg-query --show \
                --showformat='${source:Package}\t${source:Version}\t${Package}\t${Version}\t${Architecture}' \
                "$owner")
        else
            source_of[$path]=-
            fail "$name: no Debian package holds $real"
        fi
    fi
    printf '%s\t%s\n' "${real_of[$path]}${item#"$path"}" "${source_of[$path]}"
done <"$work/linked" >"$work/owned"

# Each linked file's row: the longest key that matches its path's end (its folder and name, or its
# name), a * in a key standing for any text.
awk -F '\t' -v OFS='\t' '
    FNR == NR && /^#/ { next }
    FNR == NR && $1 ~ /\*/ {
        pattern = $1; gsub(/[][.()+^$]/, "\\\\&", pattern); gsub(/\*/, ".*", pattern)
        patterns[++n] = "^" pattern "$"; pattern_notices[n] = $5; next }
    FNR == NR { exact[$1] = $5; next }
    {
        count = split($1, parts, "/")
        keys[1] = parts[count - 1] "/" parts[count]; keys[2] = parts[count]
        row = ""
        for (k = 1; k <= 2 && row == ""; k++) {
            if (keys[k] in exact) { row = exact[keys[k]]; break }
            for (i = 1; i <= n; i++) if (keys[k] ~ patterns[i]) { row = pattern_notices[i]; break }
        }
        if (row == "") print $1 > "/dev/stderr"
        else print $2, $3, row
    }' "$table" "$work/owned" >"$work/rows" 2>"$work/unlisted"
while IFS= read -r item; do
    fail "$name: its program links $item, which $table does not list"
done <"$work/unlisted"

# Each notice that a row names: its template's lines without a fact filled in are in NOTICE, and
# NOTICE names its library's source package at the version that the link took it from ("built
# from Debian's SOURCE VERSION.").
if [ -n "$notice" ] && [ -s "$work/rows" ]; then
    tr -s ' \n' ' ' <"$notice" >"$work/notice-text"
    while IFS=$'\t' read -r source version row_notices; do
        [ "$row_notices" = - ] && continue
        for key in ${row_notices//,/ }; do
            echo "$key $source $version"
        done
    done <"$work/rows" | sort -u >"$work/needed"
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
cut -f 2- "$work/owned" | sort | uniq -c | sed 's/^ *//' >"$work/libraries"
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
