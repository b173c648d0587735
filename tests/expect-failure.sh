#!/usr/bin/env bash
# Runs a check on a program or a file with one fault, and passes only when the check fails, with
# status 1, saying MESSAGE, the fault's own. A check that passes, that fails for another reason (a
# missing program or file, an interpreter that dies) or that cannot start fails this; one that
# skips (status 77) is skipped, saying why.
#
#   expect-failure.sh MESSAGE COMMAND...
set -uo pipefail # not -e: COMMAND is meant to fail
message=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ $status -eq 77 ]; then
    echo "the check skipped (status 77): neither the failure expected nor a pass" >&2
    exit 77
fi
if [ $status -ne 1 ]; then
    echo "FAIL: the check exited with status $status, not 1, saying '$message'" >&2
    exit 1
elif ! grep -qF -- "$message" <<<"$output"; then
    echo "FAIL: the check failed without saying '$message'" >&2
    exit 1
fi
echo "the check failed as it should, saying '$message'"
