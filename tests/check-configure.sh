#!/usr/bin/env bash
# Configures and builds a copy of the source tree as packagers' tools do, and checks what the
# configure takes: BUILD_TESTING=OFF builds no test and needs neither bash nor perl, and names no
# variable that it did not use, and neither does DEB_BUILD_OPTIONS=nocheck; with SOURCE_DATE_EPOCH
# on another day, the manual and the RPM's %changelog are dated on the day of the version's entry;
# two package kinds at once stop the configure, naming both options; an edit of CHANGELOG.md or
# LICENSE, which the configure reads, runs it again at the next build. A version without its entry
# (a packager's snapshot) configures and builds, its manual dated from SOURCE_DATE_EPOCH even after
# this machine's clock, which mandoc's lint (the man-page test) accepts; only its RPM stops at the
# configure. A tree whose version has its entry is checked so, and as a snapshot of the next version.
#
#   check-configure.sh VERSION    (CMAKE_GENERATOR and CXX as the build's own; needs cmake)
set -euo pipefail
tests=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$tests/common.sh"
version=$1
source=$work/source build=$work/build
not_run=() # what cannot be checked here: the script skips at the end, unless a check failed
copy_source "$source"
# Builds made on another day than the entry's: the dates that the build gives are the entry's, or
# SOURCE_DATE_EPOCH's where there is no entry.
export SOURCE_DATE_EPOCH=0
day=$(sed -n "s/^## ${version//./\\.} (\(.*\))\r*\$/\1/p" "$source/CHANGELOG.md") # CR LF in a Windows checkout
manual_day=${day:-1970-01-01}
[ -n "$day" ] || echo "CHANGELOG.md has no entry for $version: checked as a snapshot"

# A PATH that holds every program here but bash and perl, searched alone.
path_without "$work/path" bash 'perl*'
if ! PATH=$work/path cmake -S "$source" -B "$build" -D BUILD_TESTING=OFF \
    -D CMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$work/configure.log" 2>&1; then
    cat "$work/configure.log" >&2
    fail "BUILD_TESTING=OFF: the configure failed without bash and perl"
    exit 1
fi
grep -B 2 -A 3 'Manually-specified variables were not used' "$work/configure.log" >&2 &&
    fail "BUILD_TESTING=OFF: the configure names a variable that it did not use (above)"
cmake --build "$build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build failed"; }
find "$build" -name 'reads-*' -type f -perm -u+x | grep . >&2 &&
    fail "BUILD_TESTING=OFF: a test program was built (above)"
ctest --test-dir "$build" -N | grep -q '^Total Tests: 0$' ||
    fail "BUILD_TESTING=OFF: ctest finds tests: $(ctest --test-dir "$build" -N | tail -n 1)"
# A Debian package build told not to test, which debhelper does not pass on as BUILD_TESTING.
DEB_BUILD_OPTIONS="parallel=2 nocheck" cmake -S "$source" -B "$work/nocheck" >"$work/nocheck.log" 2>&1 ||
    { cat "$work/nocheck.log" >&2; fail "DEB_BUILD_OPTIONS=nocheck: the configure failed"; }
ctest --test-dir "$work/nocheck" -N | grep -q '^Total Tests: 0$' ||
    fail "DEB_BUILD_OPTIONS=nocheck: ctest finds tests: $(ctest --test-dir "$work/nocheck" -N | tail -n 1)"
want=".Dd $(LC_ALL=C date -u -d "$manual_day" '+%B %-d, %Y')"
[ "$(head -n 1 "$build/goboard.6")" = "$want" ] ||
    fail "SOURCE_DATE_EPOCH=0: the manual begins '$(head -n 1 "$build/goboard.6")', not '$want'"
# The RPM's %changelog, signed on the entry's day; its build needs dpkg-buildflags. A snapshot has
# no entry to make it of, and stops.
if [ -z "$day" ]; then
    cmake -S "$source" -B "$work/rpm" -D GOBOARD_PACKAGE=rpm >"$work/rpm.log" 2>&1 &&
        fail "GOBOARD_PACKAGE=rpm configured a version without its entry in CHANGELOG.md"
    grep -q "CHANGELOG.md: no entry for $version" "$work/rpm.log" ||
        fail "GOBOARD_PACKAGE=rpm without the entry: the configure does not say so: $(grep -A 2 Error "$work/rpm.log")"
elif command -v dpkg-buildflags >/dev/null; then
    cmake -S "$source" -B "$build" -D GOBOARD_PACKAGE=rpm >"$work/rpm.log" 2>&1 ||
        { cat "$work/rpm.log" >&2; fail "GOBOARD_PACKAGE=rpm: the configure failed"; }
    want="* $(LC_ALL=C date -u -d "$day" '+%a %b %d %Y') "
    [[ $(head -n 1 "$build/rpm/changelog") == "$want"* ]] ||
        fail "SOURCE_DATE_EPOCH=0: the RPM's %changelog begins '$(head -n 1 "$build/rpm/changelog")'"
    cmake -S "$source" -B "$build" -D GOBOARD_PACKAGE= >/dev/null
else
    not_run+=("the RPM's %changelog: no dpkg-buildflags here, which its build needs")
fi

# Settings that make no package: each stops the configure, saying why.
while IFS='|' read -r setting message; do
    name=kind-${setting%%=*}
    cmake -S "$source" -B "$work/$name" -D "$setting" >"$work/$name.log" 2>&1 &&
        fail "$setting configured"
    grep -q "$message" "$work/$name.log" ||
        fail "$setting: the configure does not say '$message': $(grep -A 2 Error "$work/$name.log")"
done <<'END'
GOBOARD_PACKAGE=debian|GOBOARD_PACKAGE is debian, not one of tarball, deb, rpm, zip, nor empty
GOBOARD_PACKAGE=zip|a build for Windows makes a zip, a build
GOBOARD_STATIC=ON|GOBOARD_STATIC is gone: GOBOARD_PACKAGE names the package to make
END

# The manual is dated from the entry: a new day in CHANGELOG.md, or a new entry in a snapshot's, is
# its day after the next build.
if [ -n "$day" ]; then
    sed -i "s/^## ${version//./\\.} (.*)\(\r*\)\$/## $version (2020-02-29)\1/" "$source/CHANGELOG.md"
else
    sed -i "0,/^## /s//## $version (2020-02-29)\n\n- A snapshot's entry.\n\n&/" "$source/CHANGELOG.md"
fi
cmake --build "$build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build failed"; }
day=$(head -n 1 "$build/goboard.6")
[ "$day" = ".Dd February 29, 2020" ] ||
    fail "CHANGELOG.md's entry dated 2020-02-29: after the build the manual begins '$day'"
echo "Copyright (c) 2020 Someone Else" >>"$source/LICENSE"
cmake --build "$build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build failed"; }
grep -q -- '-- Configuring done' "$work/build.log" || fail "LICENSE edited: the build did not configure again"


# The next version, a snapshot without its entry, in a copy of its own with its tests: it
# configures and builds, and its manual, dated from a SOURCE_DATE_EPOCH after this machine's clock
# (2100-01-01), passes the man-page test.
if [ -n "$day" ]; then
    snapshot=$work/snapshot
    next=$(echo "$version" | awk -F. -v OFS=. '{ $NF += 1; print }')
    copy_source "$snapshot"
    sed -i "s/^project(goboard VERSION ${version//./\\.} /project(goboard VERSION $next /" "$snapshot/CMakeLists.txt"
    grep -q "^project(goboard VERSION $next " "$snapshot/CMakeLists.txt" ||
        fail "the snapshot: no project(goboard VERSION $version ...) in CMakeLists.txt to change"
    if grep -q "^## ${next//./\\.} (" "$snapshot/CHANGELOG.md"; then
        fail "CHANGELOG.md has an entry for $next, after $version's: not a snapshot"
    elif ! SOURCE_DATE_EPOCH=4102444800 cmake -S "$snapshot" -B "$snapshot/build" >"$work/snapshot.log" 2>&1 ||
        ! cmake --build "$snapshot/build" >>"$work/snapshot.log" 2>&1; then
        cat "$work/snapshot.log" >&2
        fail "the snapshot $next, without its entry in CHANGELOG.md: the configure or the build failed"
    else
        [ "$(head -n 1 "$snapshot/build/goboard.6")" = ".Dd January 1, 2100" ] ||
            fail "the snapshot $next: the manual begins '$(head -n 1 "$snapshot/build/goboard.6")'," \
                "not '.Dd January 1, 2100', SOURCE_DATE_EPOCH's day"
        # -C for a multi-config generator's tree: the manual is every configuration's.
        ctest --test-dir "$snapshot/build" -C Release -R '^man-page$' --output-on-failure >"$work/man-page.log" 2>&1 &&
            grep -q '^100% tests passed, 0 tests failed out of 1$' "$work/man-page.log" ||
            { cat "$work/man-page.log" >&2; fail "the snapshot $next: its manual, dated 2100, fails man-page"; }
        # The test skips where there is no mandoc: then this part is not checked.
        grep -q '(Skipped)' "$work/man-page.log" &&
            not_run+=("the snapshot's manual, dated 2100: the man-page test skipped there")
    fi
fi

if [ ${#not_run[@]} -gt 0 ]; then
    reasons=$(printf '%s; ' "${not_run[@]}")
    skip "not checked here: ${reasons%; }"
fi
[ "$failures" -eq 0 ]
