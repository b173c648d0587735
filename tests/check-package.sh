#!/usr/bin/env bash
# Opens each package given, checks that it holds the program and the README where they belong,
# and runs its program through the board check (the Windows one under Wine).
#
#   check-package.sh PACKAGE...    (.tar.gz, .deb or .zip, as CPack makes them)
set -u
tests=$(cd "$(dirname "$0")" && pwd)
export GOBOARD_FIXTURE=$tests/board.gbk WINEDEBUG=-all

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A Wine prefix of its own unless the caller has one ready; its first start takes a few seconds.
export WINEPREFIX=${WINEPREFIX:-$work/wineprefix}

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for package in "$@"; do
    package=$(realpath "$package")
    contents=$work/$(basename "$package")
    mkdir -p "$contents"
    case $package in
    *.deb)
        dpkg-deb -x "$package" "$contents" && contents=$contents/usr
        ;;
    *.tar.gz | *.zip)
        # CPack puts everything under one directory named after the package.
        (cd "$contents" && cmake -E tar xf "$package") && contents=$(echo "$contents"/*/)
        ;;
    *)
        fail "$package: not a package this script knows"
        continue
        ;;
    esac

    if [ -f "$contents/bin/goboard.exe" ]; then
        # Made before the check: a new prefix's first start reports itself on stderr.
        [ -d "$WINEPREFIX" ] || wine wineboot --init >/dev/null 2>&1
        run=(wine "$contents/bin/goboard.exe")
        export GOBOARD_LINE_END=crlf
    else
        run=("$contents/bin/goboard")
        export GOBOARD_LINE_END=lf
    fi
    [ -f "$contents/share/doc/goboard/README.md" ] || fail "$package: no share/doc/goboard/README.md"
    if bash "$tests/check-goboard.sh" board "${run[@]}"; then
        echo "$package: draws the board"
    else
        fail "$package: its program does not draw the board"
    fi
done

[ "$failures" -eq 0 ]
