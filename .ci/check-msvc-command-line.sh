#!/usr/bin/env bash
# Configures the project for Windows with clang-cl, which takes MSVC's command line as cl does, and
# checks the commands that would build goboard.exe: MSVC's flags, the C runtime linked in (-MT, or
# -MTd for Debug) and /Brepro, and none of the GNU flags. goboard.cpp is not compiled (the configure
# compiles only CMake's own probe files, into a static library), so no Windows SDK is needed; Ninja
# Multi-Config gives the Release and the Debug commands from one configure.
#
#   check-msvc-command-line.sh    (needs clang-cl-14, lld-link, llvm-rc and ninja)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
source "$source/tests/common.sh"

# A static library stands in for the test programs that CMake would otherwise link and run.
cmake -S "$source" -B "$work" -G "Ninja Multi-Config" -D CMAKE_SYSTEM_NAME=Windows \
    -D CMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY -D CMAKE_CXX_COMPILER=clang-cl-14 \
    -D CMAKE_LINKER=lld-link -D CMAKE_RC_COMPILER=llvm-rc >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "the configure failed"; exit 1; }

# expect LABEL LINE FLAG...: each FLAG is a word of LINE.
expect() {
    local label=$1 line=$2
    shift 2
    for flag in "$@"; do
        [[ " $line " == *" $flag "* ]] || fail "$label: no $flag in: $line"
    done
}

for config in Release:-MT Debug:-MTd; do
    runtime=${config#*:} config=${config%:*}
    ninja -C "$work" -f "build-$config.ninja" -t commands goboard >"$work/commands"
    compile=$(grep -- ' -c -- .*/src/goboard\.cpp$' "$work/commands") || compile=
    link=$(grep -- '/out:[^ ]*goboard\.exe' "$work/commands") || link=
    [ -n "$compile" ] || fail "$config: no compile command for goboard.cpp"
    [ -n "$link" ] || fail "$config: no link command for goboard.exe"
    expect "$config compile" "$compile" /utf-8 /W4 "$runtime" /Brepro
    expect "$config link" "$link" /Brepro
    for flag in -Wall -Wextra -Wpedantic -ffile-prefix-map --as-needed -static-libgcc; do
        grep -n -- "$flag" "$work/commands" >&2 && fail "$config: a GNU flag, $flag"
    done
    echo "$config: checked the $(wc -l <"$work/commands") commands that build goboard.exe"
done

[ "$failures" -eq 0 ]
