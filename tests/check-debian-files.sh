#!/usr/bin/env bash
# Configures copies of the source tree for the Debian package, some with CHANGELOG.md or LICENSE
# edited, and checks the Debian change log and copyright file that the configure makes from them:
# the change log signed on its entry's day whatever SOURCE_DATE_EPOCH is, the copyright file sound
# for any licence text, and a malformed entry stopping the configure with a message naming its line.
#
#   check-debian-files.sh VERSION    (needs cmake, a C++ compiler, dpkg-dev and perl)
set -u # not -e: the configures meant to stop are run, and each check counts its failure
tests=$(cd "$(dirname "$0")" && pwd)
source "$tests/common.sh"
version=$1

# copy NAME: a copy of the source tree in $work/NAME.
copy() {
    copy_source "$work/$1"
}
# configure NAME [ENV-ARGUMENT...]: configures the copy NAME, in the environment that env(1) makes
# of the arguments; the output is in $work/NAME.log.
configure() {
    local name=$1
    shift
    env "$@" cmake -S "$work/$name" -B "$work/$name/build" -D GOBOARD_PACKAGE=deb \
        -D CMAKE_BUILD_TYPE=None >"$work/$name.log" 2>&1
}

# The entry's heading and its day, as the source tree has them.
heading=$(grep -n -m 1 "^## $version (" "$tests/../CHANGELOG.md") ||
    { fail "CHANGELOG.md has no heading for $version"; exit 1; }
day=${heading##*(} day=${day%)}
signed=$(date -u -d "$day" -R)

# Signed on the entry's day, with SOURCE_DATE_EPOCH at 1970 and in 2100, and without it.
for epoch in 0 4102444800 ''; do
    name=epoch-${epoch:-unset}
    copy "$name"
    if [ -n "$epoch" ]; then
        configure "$name" SOURCE_DATE_EPOCH="$epoch"
    else
        configure "$name" -u SOURCE_DATE_EPOCH
    fi || { cat "$work/$name.log" >&2; fail "$name: the configure failed"; continue; }
    # The packages are dated from SOURCE_DATE_EPOCH where it is set, else from the entry's day.
    packages_epoch=${epoch:-$(date -u -d "$day" +%s)}
    cpack_environment=$work/$name/build/cpack-environment.cmake
    grep -qxF "set(ENV{SOURCE_DATE_EPOCH} $packages_epoch)" "$cpack_environment" ||
        fail "$name: the packages are not dated $packages_epoch: $(cat "$cpack_environment")"
    changelog=$work/$name/build/debian/changelog
    got=$(dpkg-parsechangelog -l "$changelog" -S Date 2>&1)
    [ "$got" = "$signed" ] || fail "$name: the change log is signed '$got', expected '$signed'"
    [ "$(dpkg-parsechangelog -l "$changelog" -S Version 2>&1)" = "$version" ] ||
        fail "$name: the change log is not for $version"
    # The changes are the entry's items, line for line: an item's first line begins "  * " there
    # and its further lines four spaces. Debian's parser gives them after the entry's own heading
    # line and a line ".".
    sed -n "/^## $version (/,/^## /{/^- /{s//  * /p;d};/^  /s//    /p}" "$tests/../CHANGELOG.md" \
        >"$work/want-changes"
    dpkg-parsechangelog -l "$changelog" -S Changes | tail -n +4 >"$work/changes"
    diff "$work/want-changes" "$work/changes" >&2 ||
        fail "$name: the change log's changes are not the entry's items"
done

# expect_stop NAME PATTERN: the configure of NAME failed, saying PATTERN.
expect_stop() {
    local name=$1 pattern=$2
    if configure "$name"; then
        fail "$name: the configure went on"
    elif ! grep -q -- "$pattern" <(tr -s ' \n' ' ' <"$work/$name.log"); then
        cat "$work/$name.log" >&2
        fail "$name: the configure did not say '$pattern'"
    fi
}

# A malformed entry: a paragraph among the items, a list nested in an item (which Markdown shows
# as a list, and the change logs would run into the item's text), a heading without its day or
# with a day that the calendar does not have, no items at all.
line=${heading%%:*}
copy prose
perl -pi -e "print qq{A paragraph, not an item.\n} if \$. == $line + 2" "$work/prose/CHANGELOG.md"
expect_stop prose "CHANGELOG.md line $((line + 2)): not an item of $version's entry"
for nested in '  - ' '  * ' '  1. ' '    - '; do
    copy nested
    perl -pi -e "print qq{${nested}A nested item.\n} if \$. == $line + 3" "$work/nested/CHANGELOG.md"
    expect_stop nested "CHANGELOG.md line $((line + 3)): a list nested in an item of $version's entry"
    rm -rf "$work/nested"
done
copy no-day
perl -pi -e "s/^(## \Q$version\E) \(.*\)\$/\$1/" "$work/no-day/CHANGELOG.md"
expect_stop no-day "CHANGELOG.md line $line: the heading of $version's entry is not"
copy no-such-day
perl -pi -e "s/^(## \Q$version\E) \(.*\)\$/\$1 (2026-02-31)/" "$work/no-such-day/CHANGELOG.md"
expect_stop no-such-day "CHANGELOG.md line $line: 2026-02-31, the day of $version, is not in the calendar"
copy no-items
perl -ni -e "\$in = 0 if /^## /; print unless \$in && /\S/; \$in = 1 if \$. == $line" \
    "$work/no-items/CHANGELOG.md"
expect_stop no-items "CHANGELOG.md line $line: $version's entry has no items"

# Licence terms with two empty lines in a row and blanks at the end of a line: each empty line is
# " .", no line is only white space, and undone the paragraph gives the terms back.
copy license
perl -0pi -e 's{(\nCopyright [^\n]*\n\n)(.*)}{
    my ($head, $terms) = ($1, $2);
    $terms =~ s/\n\n/\n\n\n/g;
    $terms =~ s/(\S)\n/$1  \n/g;
    "$head$terms"}se' "$work/license/LICENSE"
if configure license; then
    perl -e '
        my ($copyright, $license) = @ARGV;
        open my $in, "<", $copyright or die "$copyright: $!\n";
        my @paragraph = split /\n\n/, do { local $/; <$in> };
        my ($first, @lines) = split /\n/, $paragraph[-1];
        my ($files_license) = $paragraph[1] =~ /^(License: \S+)$/m or die "no License in Files\n";
        $first eq $files_license or die "the last paragraph is not the licence: $first\n";
        for (@lines) { /^ \S/ or /^ \.$/ or die "not a continuation line: \"$_\"\n" }
        my $terms = join "", map { s/^ //; $_ eq "." ? "\n" : "$_\n" } @lines;
        open $in, "<", $license or die "$license: $!\n";
        my $text = do { local $/; <$in> };
        $text =~ s/^.*?\nCopyright \(c\) [^\n]*\n\n//s or die "no copyright line in $license\n";
        $text =~ s/[ \t]+\n/\n/g;
        $terms eq $text or die "the copyright file does not give the terms of $license\n";
    ' "$work/license/build/debian/copyright" "$work/license/LICENSE" ||
        fail "license: the copyright file is not sound"
else
    cat "$work/license.log" >&2
    fail "license: the configure failed"
fi

[ "$failures" -eq 0 ]
