#!/usr/bin/env bash
# Checks the commands of the README and of its translation: the translation gives every command
# that the README gives, and every absolute path that either runs is in the package that its block
# names (a .deb, an .rpm, a tarball or a ZIP, by its file's name), as package-contents.txt lists it;
# a block that names none may run a path of the Debian package or the RPM.
#
#   check-readme-commands.sh README TRANSLATION
#
# A command is a line of an indented code block. Comments after a command (" # ...") are prose and
# placeholders (<version>, <版本>) are words, so both may be translated.
set -uo pipefail # not -e: each missing command is counted, and the next one looked for
# The READMEs are UTF-8, which awk and sed misread in another locale's character set (GBK's): they
# are read as bytes, their placeholders delimited by ASCII.
export LC_ALL=C
tests=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$tests/common.sh"

# commands FILE: the commands of FILE, one a line, each after its block's number and a tab.
commands() {
    tr -d '\r' <"$1" | awk '
        /^    / && (blank || inside) { block += !inside; inside = 1; blank = 0; print block "\t" substr($0, 5); next }
        { inside = inside && /^$/; blank = /^$/ }' |
        sed -E -e 's/<[^>]*>/<>/g' -e 's/(\t| +)#.*$/\1/' -e 's/ +$//' | grep -v -E '^[0-9]+'$'\t''?$'
}

commands "$1" >"$work/readme"
commands "$2" >"$work/translation"
[ -s "$work/readme" ] || fail "$1: no commands found in it"
while IFS= read -r command; do
    cut -f 2- "$work/translation" | grep -Fxq -e "$command" ||
        fail "${2##*/} lacks a command of ${1##*/}: $command"
done < <(cut -f 2- "$work/readme")

tr -d '\r' <"$tests/package-contents.txt" >"$work/contents" # CR LF in a Windows checkout
for readme in "$1" "$2"; do
    commands "$readme" >"$work/commands"
    cp "$work/commands" "$work/blocks"
    while IFS=$'\t' read -r block command; do
        program=${command%% *}
        [[ $program == /* ]] || continue
        kinds=$(awk -F '\t' -v block="$block" '$1 == block' "$work/blocks" | grep -o -E \
            '\.(deb|rpm|tar\.gz|zip)( |$)' | sed -E 's/^\.//; s/ $//; s/tar\.gz/tarball/' | sort -u)
        kinds=${kinds:-deb rpm}
        for kind in $kinds; do
            grep -q -x -F "$kind -rwxr-xr-x ${program#/}" "$work/contents" && continue 2
        done
        fail "${readme##*/} runs $program, which no package of its block holds ($(echo "$kinds" | tr '\n' ' ' | sed 's/ $//'))"
    done <"$work/commands"
done
[ "$failures" -eq 0 ]
