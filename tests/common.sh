# shellcheck shell=bash
# What the test scripts share; they source it.

# $work: a directory of the script's own, removed when it exits.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fail MESSAGE: counts a failure and says what it was; a script ends with [ "$failures" -eq 0 ].
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# skip REASON: this case cannot run here. CTest counts status 77 as skipped.
skip() {
    echo "skipped: $*"
    exit 77
}

# copyright_line LICENSE: the licence's line "Copyright (c) YEARS HOLDER", which the packages and
# the version resource carry.
copyright_line() {
    grep -m 1 '^Copyright (c) ' "$1"
}

# make_wine_prefix: makes the Wine prefix $WINEPREFIX unless it is there. Its first start takes
# seconds and reports itself on stderr, so it is made before any program is checked.
make_wine_prefix() {
    [ -d "$WINEPREFIX" ] || wine wineboot --init >/dev/null 2>&1
}

# copy_source DIR: a copy of the source tree in DIR, without its build trees: build/, and any folder
# that holds a CMakeCache.txt, as a packager's build folder does.
copy_source() {
    local top entry
    top=$(dirname "${BASH_SOURCE[0]}")/..
    mkdir -p "$1"
    for entry in "$top"/*; do
        [ "$(basename "$entry")" = build ] || [ -e "$entry/CMakeCache.txt" ] || cp -R "$entry" "$1/"
    done
}
