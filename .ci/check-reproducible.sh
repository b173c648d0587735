#!/usr/bin/env bash
# Builds the programs and packages of the given presets twice, from two clones of the current
# commit in different directories, one after the other, in different time zones, locales and
# umasks (the usual 022, and 077, which hardening guides set), and checks that each file is the
# same bytes both times. Changes not committed are not in the clones.
#
#   check-reproducible.sh PRESET...    (for example: static debian windows)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
source "$source/tests/common.sh"
presets=("$@")

# build DIR TZ LOCALE UMASK: clones the commit into DIR and builds there.
build() {
    local dir=$1
    git clone --quiet "$source" "$dir"
    if ! (cd "$dir" && umask "$4" && export TZ=$2 LC_ALL=$3 &&
        for preset in "${presets[@]}"; do
            cmake --preset "$preset" && cmake --build --preset "$preset" && cpack --preset "$preset"
        done) >"$work/build.log" 2>&1; then
        cat "$work/build.log" >&2
        echo "check-reproducible: the build in $dir failed" >&2
        exit 1
    fi
}
# Time zones as POSIX strings, which need no time zone database.
build "$work/first" UTC0 C.UTF-8 022
build "$work/second/build-here" CST-8 C 077

for preset in "${presets[@]}"; do
    cd "$work/first/build/$preset"
    compared=0
    for file in goboard goboard.exe *.tar.gz *.deb *.rpm *.zip *.sha256 *.cdx.json NOTICE; do
        [ -f "$file" ] || continue
        compared=$((compared + 1))
        other=$work/second/build-here/build/$preset/$file
        if cmp -s "$file" "$other"; then
            echo "same bytes: $preset/$file"
        else
            fail "$preset/$file differs between the two builds"
            if command -v diffoscope >/dev/null; then diffoscope "$file" "$other" >&2 || true; fi
        fi
    done
    # At least the program, a package and its checksum file.
    if [ "$compared" -lt 3 ]; then
        fail "$preset: only $compared files to compare"
    fi
done
[ "$failures" -eq 0 ]
