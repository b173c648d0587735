#!/usr/bin/env bash
# Checks that a translation of the README gives every command that the README gives.
#
#   check-readme-commands.sh README TRANSLATION
#
# A command is a line of an indented code block. Comments after a command (" # ...") are prose and
# placeholders (<version>, <版本>) are words, so both may be translated.
set -uo pipefail # not -e: each missing command is counted, and the next one looked for
source "$(dirname "$0")/common.sh"

# commands FILE: the commands of FILE, one a line.
commands() {
    tr -d '\r' <"$1" | awk '
        /^    / && (blank || inside) { inside = 1; blank = 0; print substr($0, 5); next }
        { inside = inside && /^$/; blank = /^$/ }' |
        sed -E -e 's/<[^>]*>/<>/g' -e 's/(^| +)#.*$//' -e 's/ +$//' | grep -v '^$'
}

commands "$1" >"$work/readme"
commands "$2" >"$work/translation"
[ -s "$work/readme" ] || fail "$1: no commands found in it"
while IFS= read -r command; do
    grep -Fxq -e "$command" "$work/translation" || fail "${2##*/} lacks a command of ${1##*/}: $command"
done <"$work/readme"
[ "$failures" -eq 0 ]
