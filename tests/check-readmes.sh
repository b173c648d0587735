#!/usr/bin/env bash
# Checks what the READMEs tell their readers beyond the picture and the commands.
#
#   check-readmes.sh addresses PUBLISHER README...
#   check-readmes.sh comments README...
#   check-readmes.sh links CMAKE BUILD_DIR CONFIG
#
# addresses: each README gives the releases address, the repository and the bug tracker that
# PUBLISHER (packaging/publisher.txt) names.
# comments: no command line (a line of an indented code block) carries a comment: zsh, without
# its option interactivecomments, passes " # ..." to the command as arguments.
# links: each relative link of the READMEs, as the build installs them (staged in a scratch
# folder), leads to a file installed beside them; CONFIG is the configuration to install (any, for
# a single-configuration build).
set -euo pipefail
source "$(dirname "$0")/common.sh"

# command_lines FILE: the lines of FILE's indented code blocks, as LINE:TEXT.
command_lines() {
    tr -d '\r' <"$1" | awk '
        /^    / && (blank || inside) { inside = 1; blank = 0; print NR ":" substr($0, 5); next }
        { inside = inside && /^$/; blank = /^$/ }'
}

case $1 in
addresses)
    publisher=$2
    shift 2
    for name in GOBOARD_RELEASES_URL GOBOARD_REPOSITORY GOBOARD_BUG_TRACKER; do
        # A Windows checkout gives the file CR LF line ends.
        address=$(tr -d '\r' <"$publisher" | sed -n "s/^$name=//p")
        [ -n "$address" ] || { fail "$publisher: no $name"; continue; }
        for readme in "$@"; do
            grep -Fq -e "$address" "$readme" ||
                fail "${readme##*/} does not give $name, $address (from ${publisher##*/})"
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
links)
    cmake=$2 build=$3 config=$4
    # Staged under DESTDIR, which also takes the destinations that the configure made absolute
    # (a recipe's CMAKE_INSTALL_DOCDIR=/usr/share/doc/goboard), as a package build stages them.
    DESTDIR=$work/root "$cmake" --install "$build" --config "$config" >"$work/install.log" 2>&1 ||
        { fail "cmake --install failed: $(tail -n 5 "$work/install.log")"; exit 1; }
    mapfile -t readmes < <(find "$work/root" -name 'README*.md')
    [ "${#readmes[@]}" -gt 0 ] || fail "cmake --install installed no README"
    for readme in "${readmes[@]}"; do
        # Markdown's links and images, [text](target) and ![text](target), without the addresses
        # (scheme:...) and the anchors within the file (#...).
        while IFS= read -r target; do
            target=${target%%#*}
            [ -e "$(dirname "$readme")/$target" ] ||
                fail "${readme#"$work/root/"} links $target, which is not installed beside it"
        done < <(grep -o '\]([^)]*)' "$readme" | sed -e 's/^](//' -e 's/)$//' |
            grep -Ev '^([a-zA-Z][a-zA-Z0-9+.-]*:|#)' || true)
    done
    ;;
*)
    echo "check-readmes.sh: no case $1" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
