#!/usr/bin/env bash
# The man page, which the Linux packages carry: mandoc's lint finds nothing in it. Two of its
# reports are about this machine rather than the page, and are left out: a SEE ALSO reference to a
# manual not installed here, and a manual database older than the manuals. So is its style note on
# the footer, which names goboard and its version on purpose, in place of the system's name, and its
# warning on a date after this machine's clock: the date is the change log entry's or
# SOURCE_DATE_EPOCH's, which a packager may set to any day.
#
#   check-man-page.sh PAGE    (the configured goboard.6)
set -uo pipefail # not -e: mandoc's status is that of its findings, which are read instead
command -v mandoc >/dev/null || { echo "skipped: no mandoc here to check the man page"; exit 77; }
report=$(mandoc -T lint "$1" 2>&1 |
    grep -v -e 'referenced manual not found' -e 'outdated mandoc.db' \
        -e 'operating system explicitly specified: Os goboard' \
        -e 'date in the future, using it anyway')
[ -z "$report" ] || { printf '%s\n' "$report"; exit 1; }
