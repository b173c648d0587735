#!/usr/bin/env bash
# The source is plain ASCII, which reads the same in every character set built on ASCII: UTF-8,
# Latin-1, or code page 936, which cl takes it to be in on a Simplified Chinese Windows without
# /utf-8. Prints each line that holds a byte above 0x7F.
#
#   check-ascii-source.sh FILE...
set -uo pipefail # not -e: grep's status 1, no such byte, is the pass
LC_ALL=C grep -n $'[\x80-\xFF]' "$@"
case $? in
0) echo "FAIL: bytes above 0x7F (above)" >&2 && exit 1 ;;
1) exit 0 ;;
*) exit 2 ;; # a file that could not be read
esac
