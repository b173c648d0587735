#!/usr/bin/env bash
# Reads a program's headers: it must start on a bare system, loading the system's C library and
# nothing else (with --static, not even that), and import nothing that reads the environment or
# the locale, which would make its output depend on them.
#
#   check-linkage.sh [--static] READER PROGRAM
#
# READER is the objdump or dumpbin that reads PROGRAM, a Linux or a Windows program. A reader that
# is not there (an empty name or CMake's NAME-NOTFOUND) skips the check with status 77.
set -u # not -e or pipefail: each check counts its failure and the next one runs; grep -q may end a pipe early
source "$(dirname "$0")/common.sh"

linkage=dynamic
[ "$1" = --static ] && linkage=static && shift
reader=$1 program=$2
command -v "$reader" >/dev/null ||
    skip "no objdump or dumpbin here to read the program's imports (given '$reader')"
case $(basename "$reader") in
dumpbin*)
    # Its list of DLLs stands between these two headings. A dash, not a slash, starts the
    # option: Git's bash would take /dependents for a path.
    LC_ALL=C "$reader" -nologo -dependents "$program" >"$work/headers" ||
        fail "linkage: $reader could not read $program"
    sed -n '/has the following dependencies/,/Summary/s/^ *\([^ ]*\.[Dd][Ll][Ll]\)\r*$/\1/p' \
        "$work/headers" >"$work/libraries"
    # Each DLL's functions, a hint and a name to a line.
    LC_ALL=C "$reader" -nologo -imports "$program" | tr -d '\r' |
        sed -n -E 's/^ +[0-9A-Fa-f]+ +([A-Za-z_][A-Za-z0-9_@?$]*)$/\1/p' >"$work/imports"
    ;;
*)
    LC_ALL=C "$reader" -p "$program" >"$work/headers" || fail "linkage: $reader could not read $program"
    sed -n -E 's/^[[:space:]]*(NEEDED|DLL Name:)[[:space:]]*//p' "$work/headers" >"$work/libraries"
    if [ "$(head -c 2 "$program")" = MZ ]; then
        # Each DLL's functions, below its name: binutils' objdump gives an address, a hint and a
        # name to a line, LLVM's a hint and a name.
        function_line='^[[:space:]]+([0-9a-f]+[[:space:]]+)?[0-9]+[[:space:]]+([A-Za-z_][A-Za-z0-9_@?$]*)$'
        sed -n -E "/DLL Name:/,/^[[:space:]]*\$/s/$function_line/\\2/p" "$work/headers" >"$work/imports"
    else
        LC_ALL=C "$reader" -T "$program" | awk '/\*UND\*/ { print $NF }' >"$work/imports"
    fi
    ;;
esac
if [ "$linkage" = static ]; then
    grep -q '^ *INTERP ' "$work/headers" && fail "linkage: $program names an interpreter"
    allowed='^$'
elif [ "$(head -c 2 "$program")" = MZ ]; then
    # A Windows program, however the reader names its format. KERNEL32 and the C runtime,
    # msvcrt or the UCRT, ship with every Windows.
    allowed='^(kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|api-ms-win-crt-[a-z0-9-]+\.dll)$'
else
    allowed='^libc\.so\.6$'
    # Another C library (musl's libc.so) has its own names, which this case does not know.
    other=$(grep -v -x -F libc.so.6 "$work/libraries" | grep -m 1 -E '^(libc\.|ld-musl)')
    grep -q -x -F libc.so.6 "$work/libraries" || [ -z "$other" ] ||
        skip "$program loads $other, a C library other than glibc's, whose names this case does not know"
fi
[ -s "$work/libraries" ] || [ "$allowed" = '^$' ] ||
    fail "linkage: found no libraries in the headers of $program"
while read -r library; do
    echo "$library" | tr '[:upper:]' '[:lower:]' | grep -Eq "$allowed" ||
        fail "linkage: $program loads $library"
done <"$work/libraries"
# getenv and its kin, setlocale and what takes a locale from the environment, and the
# environment itself. Not localeconv, which MinGW-w64's printf calls, nor the start-up code's
# own __getmainargs and __initenv: they read the C locale that a program starts in, or hand it
# an environment that it need not read.
reads_environment='^(_?_?(secure_)?getenv(_s)?|_wgetenv(_s)?|_w?dupenv_s|_?w?setlocale'
reads_environment+='|_w?create_locale|nl_langinfo(_l)?|newlocale|uselocale'
reads_environment+='|GetEnvironmentVariable[AW]?|ExpandEnvironmentStrings[AW]?'
reads_environment+='|_?_?environ|_wenviron|__p__w?environ)$'
runtimes_own='^$'
if [ "$(head -c 2 "$program")" = MZ ]; then
    # A 32-bit Windows program (its PE header's machine 0x14c, i386) has setlocale from
    # MinGW-w64's C runtime, whose ___lc_codepage_func for 32-bit msvcrt calls it to learn the
    # current code page (libmsvcrt.a's lc_locale_func.o, as ld -y shows).
    pe=$(od -An -tu4 -j 60 -N 4 "$program" | tr -d ' ')
    [ "$(od -An -tx2 -j $((pe + 4)) -N 2 "$program" | tr -d ' ')" = 014c ] && runtimes_own='^setlocale$'
fi
if [ "$linkage" = dynamic ]; then
    [ -s "$work/imports" ] || fail "linkage: found no imported functions in $program"
    while read -r function; do
        fail "linkage: $program imports $function, which reads the environment or the locale"
    done < <(grep -E "$reads_environment" "$work/imports" | grep -Ev "$runtimes_own")
fi

[ "$failures" -eq 0 ]
