#!/usr/bin/env bash
# Checks what the READMEs tell their readers beyond the picture and the commands.
#
#   check-readmes.sh addresses SOURCE_DIR README...
#   check-readmes.sh comments README...
#   check-readmes.sh versions VERSION README...
#   check-readmes.sh links CMAKE BUILD_DIR CONFIG
#   check-readmes.sh source-links SOURCE_DIR
#
# addresses: each README gives the releases address, the repository and the bug tracker that
# SOURCE_DIR/packaging/publisher.txt names.
# comments: no command line (a line of an indented code block) carries a comment: zsh, without
# its option interactivecomments, passes " # ..." to the command as arguments.
# versions: every version of three numbers that a README gives (its file names, goboard-1.2.3 and
# goboard_1.2.3, and its release folder) is VERSION, the project's, so that a release's READMEs
# name its own files; the versions of other software that they cite have two numbers.
# links: each relative link of the READMEs and of the documents beside them, as the build installs
# them (staged in a scratch folder), leads to a file installed beside them; CONFIG is the
# configuration to install (any, for a single-configuration build).
# source-links: the same in the source tree, for the READMEs and docs/*.md.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# check_links FILE ROOT: each relative link of FILE leads to a file; ROOT is cut from the names
# that a failure gives.
check_links() {
    # Markdown's links and images, [text](target) and ![text](target), without the addresses
    # (scheme:...) and the anchors within the file (#...).
    local target
    while IFS= read -r target; do
        target=${target%%#*}
        [ -e "$(dirname "$1")/$target" ] || fail "${1#"$2/"} links $target, which is not there beside it"
    done < <(grep -o '\]([^)]*)' "$1" | sed -e 's/^](//' -e 's/)$//' |
        grep -Ev '^([a-zA-Z][a-zA-Z0-9+.-]*:|#)' || true)
}

# command_lines FILE: the lines of FILE's indented code blocks, as LINE:TEXT.
command_lines() {
    tr -d '\r' <"$1" | awk '
        /^    / && (blank || inside) { inside = 1; blank = 0; print NR ":" substr($0, 5); next }
        { inside = inside && /^$/; blank = /^$/ }'
}

case $1 in
addresses)
    facts=$(publisher_facts "$2") || { fail "cannot read $2/packaging/publisher.txt"; exit 1; }
    shift 2
    for name in GOBOARD_RELEASES_URL GOBOARD_REPOSITORY GOBOARD_BUG_TRACKER; do
        address=$(sed -n "s/^$name=//p" <<<"$facts")
        [ -n "$address" ] || { fail "packaging/publisher.txt: no $name"; continue; }
        for readme in "$@"; do
            grep -Fq -e "$address" "$readme" ||
                fail "${readme##*/} does not give $name, $address (from publisher.txt)"
        done
    done
    ;;
comments)
    shift
    for readme in "$@"; do
        while IFS= read -r line; do
            fail "${readme##*/}:${line%%:*}: a comment on a command line: ${line#*:}"
        done < <(command_lines "$readme" | grep -E '^[0-9]+:(.*[[:space:]])?#' || true)
    done
    ;;
versions)
    version=$2
    shift 2
    for readme in "$@"; do
        # LC_ALL=C: the READMEs are UTF-8, and grep reads them as bytes whatever the locale.
        found=$(LC_ALL=C grep -n -o -E '(^|[^0-9.])[0-9]+\.[0-9]+\.[0-9]+([^0-9.]|$)' "$readme" |
            LC_ALL=C sed -E 's/^([0-9]+:)[^0-9]?([0-9.]+).*/\1\2/' || true)
        [ -n "$found" ] || fail "${readme##*/} names no version of three numbers, and so no release's file"
        while IFS=: read -r line name; do
            [ "$name" = "$version" ] ||
                fail "${readme##*/}:$line: names version $name, not the project's $version"
        done <<<"$found"
    done
    ;;
source-links)
    for document in "$2"/README*.md "$2"/docs/*.md; do
        check_links "$document" "$2"
    done
    ;;
links)
    cmake=$2 build=$3 config=$4
    # Staged under DESTDIR, which also takes the destinations that the configure made absolute
    # (a recipe's CMAKE_INSTALL_DOCDIR=/usr/share/doc/goboard), as a package build stages them.
    DESTDIR=$work/root "$cmake" --install "$build" --config "$config" >"$work/install.log" 2>&1 ||
        { fail "cmake --install failed: $(tail -n 5 "$work/install.log")"; exit 1; }
    mapfile -t documents < <(find "$work/root" -name '*.md')
    printf '%s\n' "${documents[@]}" | grep -q '/README\.md$' || fail "cmake --install installed no README"
    for document in "${documents[@]}"; do
        check_links "$document" "$work/root"
    done
    ;;
*)
    echo "check-readmes.sh: no case $1" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
