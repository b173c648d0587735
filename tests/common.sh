# shellcheck shell=bash
# What the test scripts share; they source it, and with it tools/shared.sh, what the release tools
# share: the source tree's facts, unpack_package and path_without.
# shellcheck source=tools/shared.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tools/shared.sh"

# $work: a directory of the script's own, removed when it exits.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fail MESSAGE: counts a failure and says what it was; a script ends with [ "$failures" -eq 0 ].
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# skip REASON: this case cannot run here. CTest counts status 77 as skipped; a failure counted
# before it still fails the script, or a skip would hide it.
skip() {
    echo "skipped: $*"
    [ "$failures" -eq 0 ] || exit 1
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

# start_wine_server: a wineserver for $WINEPREFIX that runs until wineserver -k, so that no program
# meets one that is exiting. Each program that finds none starts one, with -p0 on Debian, which
# exits a second or two after its last program; one started meanwhile may find it going (seen once
# under load: a program's run exited 1 and wrote nothing). One left by an earlier run is stopped.
start_wine_server() {
    local _
    for _ in 1 2 3 4 5; do
        wineserver -k 2>/dev/null
        wineserver -w
        # The server keeps its standard error, which would hold a caller's pipe (CTest's) open.
        wineserver -p 2>>"$WINEPREFIX.wineserver.log" && return 0 # 2: another one started meanwhile
    done
    echo "no wineserver of its own for $WINEPREFIX: another one started each time" >&2
    return 1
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
