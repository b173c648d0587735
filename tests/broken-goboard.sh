#!/usr/bin/env bash
# A goboard with one fault, which the test scripts must catch (tests/CMakeLists.txt runs them on
# it and expects them to fail). PICTURE is the right picture, board.gbk; or, with any-picture, the
# picture to write as goboard would.
#
#   broken-goboard.sh FAULT PICTURE
set -uo pipefail # not -e: the writes of the faults that fail to write fail on purpose
picture=$2
message="goboard: write error: No space left on device" # as on /dev/full

case $1 in
changed-byte) # the picture with its 401st byte changed, and nothing else wrong
    head -c 400 "$picture" && printf X && tail -c +402 "$picture"
    ;;
noise-on-stderr) # the picture, and a line on standard error
    cat "$picture" && echo "goboard: drawn" >&2
    ;;
status-1) # the picture, and exit status 1
    cat "$picture"
    exit 1
    ;;
unnamed-message) # the write fails, and the message leaves out the program's name
    cat "$picture" 2>/dev/null
    echo "${message#goboard: }" >&2
    exit 1
    ;;
status-0-on-error) # the write fails, and the message is right but the status 0
    cat "$picture" 2>/dev/null
    echo "$message" >&2
    ;;
any-picture) # no fault: PICTURE, and a failed write reported as goboard reports it
    exec 3>&1
    error=$(LC_ALL=C cat "$picture" 2>&1 >&3) || { echo "goboard: write error: ${error##*: }" >&2; exit 1; }
    ;;
*)
    echo "broken-goboard.sh: no such fault: $1" >&2
    exit 2
    ;;
esac
