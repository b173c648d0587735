#!/usr/bin/env bash
# Checks the Debian change log that cmake/changelog.cmake writes of CHANGELOG.md, on copies of it
# with its entry edited: the change log signed on its entry's day whatever SOURCE_DATE_EPOCH is,
# its changes the entry's items, and a malformed entry stopped with a message naming its line. And
# packaging/debian/copyright against LICENSE: the same holder and terms.
#
#   check-debian-files.sh VERSION    (needs cmake, dpkg-dev and perl)
set -u # not -e: the writes meant to stop are run, and each check counts its failure
tests=$(cd "$(dirname "$0")" && pwd)
source "$tests/common.sh"
version=$1
command -v dpkg-parsechangelog >/dev/null || skip "no dpkg-parsechangelog here (dpkg-dev)"
maintainer='A. Maintainer <maintainer@example.org>'

# write_changelog NAME [ENV-ARGUMENT...]: the change log of $work/NAME.md, in the environment that
# env(1) makes of the arguments, into $work/NAME.changelog; the output is in $work/NAME.log.
write_changelog() {
    local name=$1
    shift
    env "$@" cmake -D CHANGELOG="$work/$name.md" -D VERSION="$version" -D MAINTAINER="$maintainer" \
        -D OUTPUT="$work/$name.changelog" -P "$tests/../cmake/changelog.cmake" >"$work/$name.log" 2>&1
}

# The entry's heading and its day, as the source tree has them.
heading=$(grep -n -m 1 "^## $version (" "$tests/../CHANGELOG.md") ||
    { fail "CHANGELOG.md has no heading for $version"; exit 1; }
day=${heading##*(} day=${day%)}
signed=$(date -u -d "$day" -R)
cp "$tests/../CHANGELOG.md" "$work/as-is.md"

# Signed on the entry's day by the maintainer given, with SOURCE_DATE_EPOCH at 1970 and in 2100,
# and without it.
for epoch in 0 4102444800 ''; do
    name=epoch-${epoch:-unset}
    cp "$work/as-is.md" "$work/$name.md"
    if [ -n "$epoch" ]; then
        write_changelog "$name" SOURCE_DATE_EPOCH="$epoch"
    else
        write_changelog "$name" -u SOURCE_DATE_EPOCH
    fi || { cat "$work/$name.log" >&2; fail "$name: the change log was not written"; continue; }
    changelog=$work/$name.changelog
    got=$(dpkg-parsechangelog -l "$changelog" -S Date 2>&1)
    [ "$got" = "$signed" ] || fail "$name: the change log is signed '$got', expected '$signed'"
    [ "$(dpkg-parsechangelog -l "$changelog" -S Version 2>&1)" = "$version" ] ||
        fail "$name: the change log is not for $version"
    [ "$(dpkg-parsechangelog -l "$changelog" -S Maintainer 2>&1)" = "$maintainer" ] ||
        fail "$name: the change log is not signed by $maintainer"
    # The changes are the entry's items, line for line: an item's first line begins "  * " there
    # and its further lines four spaces. Debian's parser gives them after the entry's own heading
    # line and a line ".".
    sed -n "/^## $version (/,/^## /{/^- /{s//  * /p;d};/^  /s//    /p}" "$work/as-is.md" \
        >"$work/want-changes"
    dpkg-parsechangelog -l "$changelog" -S Changes | tail -n +4 >"$work/changes"
    diff "$work/want-changes" "$work/changes" >&2 ||
        fail "$name: the change log's changes are not the entry's items"
done

# expect_stop NAME PATTERN: the change log of NAME was not written, and the write said PATTERN.
expect_stop() {
    local name=$1 pattern=$2
    if write_changelog "$name"; then
        fail "$name: the change log was written"
    elif ! grep -q -- "$pattern" <(tr -s ' \n' ' ' <"$work/$name.log"); then
        cat "$work/$name.log" >&2
        fail "$name: the write did not say '$pattern'"
    fi
}

# A malformed entry: a paragraph among the items, a list nested in an item (which Markdown shows
# as a list, and the change logs would run into the item's text), a heading without its day or
# with a day that the calendar does not have, no items at all.
line=${heading%%:*}
perl -pe "print qq{A paragraph, not an item.\n} if \$. == $line + 2" "$work/as-is.md" >"$work/prose.md"
expect_stop prose "prose.md line $((line + 2)): not an item of $version's entry"
for nested in '  - ' '  * ' '  1. ' '    - '; do
    perl -pe "print qq{${nested}A nested item.\n} if \$. == $line + 3" "$work/as-is.md" >"$work/nested.md"
    expect_stop nested "nested.md line $((line + 3)): a list nested in an item of $version's entry"
done
perl -pe "s/^(## \Q$version\E) \(.*\)\$/\$1/" "$work/as-is.md" >"$work/no-day.md"
expect_stop no-day "no-day.md line $line: the heading of $version's entry is not"
perl -pe "s/^(## \Q$version\E) \(.*\)\$/\$1 (2026-02-31)/" "$work/as-is.md" >"$work/no-such-day.md"
expect_stop no-such-day "no-such-day.md line $line: 2026-02-31, the day of $version, is not in the calendar"
perl -ne "\$in = 0 if /^## /; print unless \$in && /\S/; \$in = 1 if \$. == $line" "$work/as-is.md" \
    >"$work/no-items.md"
expect_stop no-items "no-items.md line $line: $version's entry has no items"

# The copyright file's holder and its Expat paragraph are LICENSE's: each empty line of the terms
# " .", and undone the paragraph gives the terms back.
perl -e '
    my ($copyright, $license) = @ARGV;
    open my $in, "<", $copyright or die "$copyright: $!\n";
    my @paragraph = split /\n\n/, do { local $/; <$in> };
    my ($first, @lines) = split /\n/, $paragraph[-1];
    my ($files_license) = $paragraph[1] =~ /^(License: \S+)$/m or die "no License in Files\n";
    my ($holder) = $paragraph[1] =~ /^Copyright: (.*)$/m or die "no Copyright in Files\n";
    $first eq $files_license or die "the last paragraph is not the licence: $first\n";
    for (@lines) { /^ \S/ or /^ \.$/ or die "not a continuation line: \"$_\"\n" }
    my $terms = join "", map { s/^ //; $_ eq "." ? "\n" : "$_\n" } @lines;
    open $in, "<", $license or die "$license: $!\n";
    my $text = do { local $/; <$in> };
    $text =~ s/^.*?\nCopyright \(c\) ([^\n]*)\n\n//s or die "no copyright line in $license\n";
    $1 eq $holder or die "the copyright file names the holder \"$holder\", $license \"$1\"\n";
    $text =~ s/[ \t]+\n/\n/g;
    $terms eq $text or die "the copyright file does not give the terms of $license\n";
' "$tests/../packaging/debian/copyright" "$tests/../LICENSE" ||
    fail "packaging/debian/copyright is not LICENSE's"

[ "$failures" -eq 0 ]
