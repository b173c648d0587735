#!/usr/bin/env bash
# Runs goboard as its user meets it and checks its standard output, standard error and status, in
# one CASE, which tests/README.md lists with the fault it catches.
#
#   check-goboard.sh [--crlf] [--fixture=PICTURE] CASE COMMAND...
#
# COMMAND runs goboard, behind a launcher such as valgrind or an emulator (wine, qemu-aarch64) if
# one is used; the cases that trace the program with strace, and empty-root, take the program file
# alone. PICTURE is the picture expected, with LF line ends: board.gbk beside this script unless
# given. With --crlf every LF is expected as CR LF, on standard output and standard error alike, as
# a Windows program writes them. A tool that is not there (a missing strace and the like) skips
# the case with status 77, and the case says why.
set -u # not -e or pipefail: the cases run commands meant to fail and count the failures; grep -q may end a pipe early
source "$(dirname "$0")/common.sh"

tests=$(dirname "$0")
line_end=lf fixture=$tests/board.gbk
while [[ ${1:-} == --* ]]; do
    case $1 in
    --crlf) line_end=crlf ;;
    --fixture=*) fixture=${1#--fixture=} ;;
    *)
        fail "no such option: $1"
        exit 1
        ;;
    esac
    shift
done
case_name=$1
shift
goboard=("$@")
# The emulator that COMMAND runs the program under, if any, which sees the program's system calls
# and files in its place.
emulator=
case ${goboard[0]##*/} in
wine* | qemu-*) emulator=${goboard[0]##*/} ;;
esac

# needs_strace: the case traces the program's Linux system calls, which only a native Linux
# program run directly makes.
needs_strace() {
    [ "$(head -c 2 "${goboard[0]}")" != MZ ] || skip "strace traces Linux system calls, not Windows ones"
    [ -z "$emulator" ] || skip "strace would trace the system calls of $emulator, not the program's"
    command -v strace >/dev/null || skip "no strace here"
    # A build container may forbid ptrace(2): strace is there but cannot trace.
    strace -o /dev/null true 2>"$work/strace-err" ||
        skip "strace cannot trace here: $(tail -n 1 "$work/strace-err")"
}

# with_line_ends: copies standard input to standard output with the program's line ends.
with_line_ends() {
    if [ "$line_end" = crlf ]; then
        command -v perl >/dev/null || skip "no perl here to give the expected picture CR LF line ends"
        perl -pe 's/\n/\r\n/'
    else
        cat
    fi
}

expected=$work/expected
with_line_ends <"$fixture" >"$expected"
line_end_note=
[ "$line_end" = crlf ] && line_end_note=" with CR LF line ends"

# expect_board LABEL STATUS: the last run wrote the picture to $work/out, nothing to $work/err,
# and exited 0.
expect_board() {
    local label=$1 status=$2
    [ "$status" -eq 0 ] || fail "$label: exit status $status, expected 0"
    [ -s "$work/err" ] && fail "$label: wrote to standard error: $(head -c 300 "$work/err")"
    if ! cmp -s "$expected" "$work/out"; then
        fail "$label: output differs from $fixture${line_end_note}" \
            "($(wc -c <"$work/out") bytes, expected $(wc -c <"$expected")):" \
            "$(LC_ALL=C cmp "$expected" "$work/out" 2>&1 | sed -e 's/^.* differ: /first difference at /' \
                -e "s|^cmp: EOF on $work/out after|the output ends after|" \
                -e "s|^cmp: EOF on $work/expected after|the output goes on after the fixture's|")"
        show_difference "$expected" "$work/out" >&2
    fi
}

# show_difference EXPECTED WRITTEN: the first lines where the two differ, decoded from GBK, so that
# the board's glyphs show on a UTF-8 terminal; as bytes where there is no iconv.
show_difference() {
    if command -v iconv >/dev/null; then
        diff -U 1 --label expected --label written <(iconv -c -f GBK -t UTF-8 <"$1") \
            <(iconv -c -f GBK -t UTF-8 <"$2") | head -n 12
    else
        echo "The output begins:"
        head -c 160 "$2" | od -An -c | head -n 10
    fi
}

# expect_write_error LABEL STATUS [REASON]: the last run failed to write and said so on stderr,
# with the failed call's reason where it knows it.
expect_write_error() {
    local label=$1 status=$2 reason=${3:-}
    [ "$status" -eq 1 ] || fail "$label: exit status $status, expected 1"
    echo "goboard: write error${reason:+: $reason}" | with_line_ends >"$work/want-err"
    cmp -s "$work/want-err" "$work/err" ||
        fail "$label: standard error was '$(cat "$work/err")', expected '$(cat "$work/want-err")'"
}

# with_arguments LABEL ARG...: the arguments change nothing.
with_arguments() {
    local label=$1
    shift
    "${goboard[@]}" "$@" >"$work/out" 2>"$work/err"
    expect_board "$label" $?
}

case $case_name in
board)
    "${goboard[@]}" >"$work/out" 2>"$work/err"
    expect_board "no arguments" $?
    # Nor does the environment change anything: none at all, a UTF-8 locale, and a GBK one where
    # this system has one. Under Wine the environment keeps what Wine itself needs.
    keep=()
    case $emulator in
    wine*) keep=(WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all) ;;
    esac
    gbk_locale=$(locale -a 2>/dev/null | grep -i -m 1 -E '\.(gbk|gb18030)$')
    for setting in '' LANG=C.UTF-8 LC_ALL=C.UTF-8 ${gbk_locale:+LC_ALL=$gbk_locale}; do
        env -i "${keep[@]}" ${setting:+"$setting"} "${goboard[@]}" >"$work/out" 2>"$work/err"
        expect_board "environment ${setting:-empty}" $?
    done
    [ -n "$gbk_locale" ] ||
        skip "not run in a GBK locale: locale -a lists none here (localedef -i zh_CN -f GBK zh_CN.GBK)"
    ;;
readme-picture)
    # Each README's text picture, its first fenced block, is what the program draws, as UTF-8.
    command -v iconv >/dev/null || skip "no iconv here to read the picture as UTF-8"
    "${goboard[@]}" >"$work/out" 2>"$work/err"
    expect_board "the picture for the READMEs" $?
    { iconv -f GBK -t UTF-8 <"$work/out" | tr -d '\r' && echo; } >"$work/picture"
    for readme in "$tests"/../README.md "$tests"/../README.zh-CN.md; do
        awk '/^```/ { if (inside) exit; inside = 1; next } inside' "$readme" | tr -d '\r' \
            >"$work/readme-picture"
        diff -U 1 --label "the program's picture" --label "${readme##*/}" "$work/picture" \
            "$work/readme-picture" >"$work/diff" ||
            fail "${readme##*/}: its text picture is not what the program draws:" \
                "$(head -n 12 "$work/diff")"
    done
    ;;
arguments)
    # Alone, each of the options that programs commonly answer.
    for option in --help --version -h -V -v -help help --usage '-?' '/?'; do
        with_arguments "the argument $option alone" "$option"
    done
    with_arguments "several arguments" -h --help --version board.txt - 19
    with_arguments "an empty argument" ''
    with_arguments "an empty argument among others" a '' b
    with_arguments "non-ASCII arguments" '围棋' $'\xce\xa7\xc6\xe5' 'größe' '🀄'
    ;;
stdin)
    # Standard input is a pipe whose writer stays open and never writes: a read would block.
    exec 3< <(exec sleep 600)
    writer=$!
    timeout 30 "${goboard[@]}" <&3 >"$work/out" 2>"$work/err"
    status=$?
    exec 3<&-
    kill "$writer" 2>/dev/null
    [ "$status" -eq 124 ] && fail "stdin: still running after 30 s, so it waits for input"
    expect_board "stdin an open pipe" "$status"
    ;;
dev-full)
    case $(uname -s) in
    MINGW* | MSYS* | CYGWIN*)
        skip "/dev/full is the MSYS runtime's own, not a full device for a Windows program"
        ;;
    esac
    [ -c /dev/full ] || skip "no /dev/full here"
    "${goboard[@]}" >/dev/full 2>"$work/err"
    expect_write_error "stdout /dev/full" $? "No space left on device"
    ;;
last-write)
    # The file may hold one byte less than the picture, so the last write is cut short and the rest
    # of it fails. With SIGXFSZ ignored that failure is EFBIG, which the program must report however
    # its C runtime makes the last write (Wine's makes it inside fclose, where its failure is not
    # reported).
    command -v prlimit >/dev/null || skip "no prlimit here to limit the size of a file"
    limit=$(($(wc -c <"$fixture") - 1))
    keeper=
    case $emulator in
    wine*)
        # A program that finds no wineserver accepting starts one, which would have the limit too
        # and crash on its first file over the limit ("wineserver crashed, please enable
        # coredumps"). One that is running may be exiting, as a server that a program started
        # does soon after that program: Debian's starts them with -p0. So a client of the prefix's
        # server, started without the limit, is kept running until the program is done: once it
        # has answered, a server is up and stays up. A client that met the server as it exited
        # ends without an answer, and another one is started.
        for attempt in 1 2 3; do
            coproc wine_client { exec "${goboard[0]}" cmd.exe /q 2>&1; }
            # shellcheck disable=SC2154 # coproc sets wine_client_PID
            keeper=$wine_client_PID keeper_in=${wine_client[1]} keeper_out=${wine_client[0]}
            # A client that has ended has had its descriptors closed by bash: no more to read.
            line=
            {
                echo 'echo ready' >&"$keeper_in"
                while [ "$line" != $'ready\r' ] && IFS= read -r -t 30 line <&"$keeper_out"; do :; done
            } 2>/dev/null
            [ "$line" != $'ready\r' ] || break
            echo "cmd.exe under ${goboard[0]} did not answer (attempt $attempt${line:+, last line '$line'})"
            kill "$keeper" 2>/dev/null
            wait "$keeper"
            keeper=
        done
        [ -n "$keeper" ] || fail "the last write cut short: no wineserver to run the program under"
        reason="Invalid argument" # Wine's C runtime gives the failed write its own reason
        ;;
    *) reason="File too large" ;;
    esac
    (trap '' XFSZ && exec prlimit --fsize="$limit" "${goboard[@]}") >"$work/out" 2>"$work/err"
    status=$?
    if [ -n "$keeper" ]; then
        { echo exit >&"$keeper_in"; } 2>/dev/null # a client that has died has closed its input
        wait "$keeper"
    fi
    expect_write_error "the last write cut short" "$status" "$reason"
    [ "$(wc -c <"$work/out")" -eq "$limit" ] && cmp -s -n "$limit" "$expected" "$work/out" ||
        fail "the last write cut short: the file does not hold the picture's first $limit bytes"
    ;;
closed-stdout)
    "${goboard[@]}" >&- 2>"$work/err"
    expect_write_error "stdout closed" $? "Bad file descriptor"
    ;;
close-error)
    needs_strace
    # Some file systems report a lost write only when the file is closed: make the close of
    # standard output fail, and only that one, by its place among the program's close(2) calls.
    strace -o "$work/trace" -e trace=close "${goboard[@]}" >"$work/out" 2>"$work/err"
    expect_board "stdout a file, under strace" $?
    close_stdout=$(grep -n '^close(1)' "$work/trace" | cut -d: -f1)
    if [ -z "$close_stdout" ]; then
        fail "close-error: never closes standard output"
    else
        strace -o "$work/trace" -e trace=close -e inject=close:error=EIO:when="$close_stdout" \
            "${goboard[@]}" >"$work/out" 2>"$work/err"
        expect_write_error "close of stdout fails" $? "Input/output error"
    fi
    ;;
terminal-write-error)
    # On a terminal stdio writes line by line, and the C library drops a line whose write fails. So
    # when a write fails early, the flush and the close at the end have nothing of it left to
    # write and succeed, and only the stream's error flag keeps the failure; its reason is not
    # known by then, so the message gives none. A terminal that hung up fails every write and ends
    # the same way (seen with every write made to fail). Here only the first write fails, which
    # also shows that the program goes on to write the rest.
    needs_strace
    command -v script >/dev/null || skip "no script(1) here to give the program a terminal"
    # A build root may have no /dev/pts: script is there but cannot make a terminal.
    script -qec true /dev/null </dev/null >"$work/script-out" 2>&1 ||
        skip "script cannot make a terminal here: $(tr -d '\r' <"$work/script-out" | tail -n 1)"
    printf -v run '%q ' strace -o "$work/trace" -e trace=write -e inject=write:error=EIO:when=1 \
        "${goboard[@]}"
    script -qec "$run 2>$(printf %q "$work/err")" /dev/null >"$work/terminal" </dev/null
    status=$?
    grep -q '^write(1, .*= -1 EIO .*(INJECTED)$' <(head -n 1 "$work/trace") ||
        fail "terminal: the first write was not the one made to fail: $(head -n 1 "$work/trace")"
    grep -q '^write(1, .*) = [0-9]' "$work/trace" ||
        fail "terminal: no later write to the terminal succeeded"
    expect_write_error "a terminal's first write fails" "$status"
    ;;
one-write)
    needs_strace
    # The whole picture reaches a file or a pipe in a single write(2).
    strace -o "$work/trace" -e trace=write "${goboard[@]}" >"$work/out" 2>"$work/err"
    expect_board "stdout a file, under strace" $?
    writes=$(grep -c '^write(1,' "$work/trace")
    [ "$writes" -eq 1 ] || fail "stdout a file: $writes writes, expected 1"

    strace -o "$work/trace" -e trace=write "${goboard[@]}" 2>"$work/err" | cat >"$work/out"
    expect_board "stdout a pipe, under strace" "${PIPESTATUS[0]}"
    writes=$(grep -c '^write(1,' "$work/trace")
    [ "$writes" -eq 1 ] || fail "stdout a pipe: $writes writes, expected 1"
    ;;
empty-root)
    # A static program runs where there is nothing else at all: a root that holds only the program.
    program=${goboard[0]}
    [ -z "$emulator" ] || skip "an empty root holds no $emulator to run the program"
    mkdir "$work/root" && cp "$program" "$work/root/goboard"
    if [ "$(id -u)" -eq 0 ]; then
        chroot "$work/root" /goboard >"$work/out" 2>"$work/err"
    elif unshare --map-root-user true 2>/dev/null; then
        unshare --map-root-user chroot "$work/root" /goboard >"$work/out" 2>"$work/err"
    else
        skip "chroot needs root or a user namespace"
    fi
    expect_board "in an empty root" $?
    ;;
*)
    fail "no such case: $case_name"
    ;;
esac

[ "$failures" -eq 0 ]
