#!/usr/bin/env bash
# Runs a test script on an input made for one of the tests that hold the scripts themselves
# (tests/README.md lists them): a fault that the script must catch, under expect-failure.sh, or, for
# other-picture, a variation that it must pass.
#
#   check-the-checks.sh changed-fixture
#   check-the-checks.sh failure-before-skip
#   check-the-checks.sh other-picture
#   check-the-checks.sh unwatched-license VERSION
#   check-the-checks.sh stray-entry|wrong-mode|missing-entry|unsorted BUILD_DIR VERSION
set -u # not -e or pipefail: the script run is meant to fail, and its status is this one's
tests=$(cd "$(dirname "$0")" && pwd)
source "$tests/common.sh"

case $1 in
changed-fixture)
    # check-fixture.sh on a picture of the right length with one byte changed.
    bash "$tests/broken-goboard.sh" changed-byte "$tests/board.gbk" >"$work/changed-byte.gbk" || exit 2
    bash "$tests/check-fixture.sh" "$work/changed-byte.gbk"
    ;;
failure-before-skip)
    # common.sh's skip after a failure was counted: the script fails, not skips.
    fail "counted before the skip"
    skip "a case that cannot run"
    ;;
other-picture)
    # last-write on a stand-in that writes a shorter picture than board.gbk, given as the fixture:
    # the case cuts the write at that picture's size, not at board.gbk's, and passes.
    head -c 500 "$tests/board.gbk" >"$work/other-picture.gbk" || exit 2
    bash "$tests/check-goboard.sh" --fixture="$work/other-picture.gbk" last-write \
        bash "$tests/broken-goboard.sh" any-picture "$work/other-picture.gbk"
    ;;
unwatched-license)
    # check-configure.sh in a copy of the tree whose configure does not watch LICENSE.
    copy_source "$work/tree"
    sed 's/^\(set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS\) LICENSE /\1 /' \
        "$work/tree/CMakeLists.txt" >"$work/CMakeLists.txt"
    ! cmp -s "$work/tree/CMakeLists.txt" "$work/CMakeLists.txt" ||
        { echo "CMakeLists.txt: no LICENSE to unwatch" >&2; exit 2; }
    cp "$work/CMakeLists.txt" "$work/tree/CMakeLists.txt"
    bash "$work/tree/tests/check-configure.sh" "$2"
    ;;
stray-entry | wrong-mode | missing-entry | unsorted)
    # check-package.sh on the x86-64 tarball that cpack made, remade with this fault in its listing.
    command -v python3 >/dev/null || skip "no python3 here to make the broken tarball"
    packages=("$2"/goboard?"$3"?*.tar.gz)
    [ -f "${packages[0]}" ] || { echo "no package of $3 in $2: make it with cpack first" >&2; exit 2; }
    python3 "$tests/broken-package.py" "$1" "${packages[0]}" "$work/broken" || exit 2
    bash "$tests/check-package.sh" "$work/broken/${packages[0]##*/}"
    ;;
*)
    echo "check-the-checks.sh: no such case: $1" >&2
    exit 2
    ;;
esac
