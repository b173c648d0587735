#!/usr/bin/env bash
# The scripts of the tree, found by their names and first lines among the files that Git knows: every
# shell script clean under shellcheck, and run under set -euo pipefail or saying on that line why not;
# every Python script clean under pyflakes3.
#
#   .ci/check-scripts.sh    (needs shellcheck and pyflakes3)
set -euo pipefail
cd "$(dirname "$0")/.."

shell=() python=() unguarded=()
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    first=$(head -n 1 "$file")
    if [[ $file == *.sh || $first =~ ^#!.*[/\ ](ba)?sh( |$) ]]; then
        shell+=("$file")
        # A script run by its own interpreter sets its options; one that is sourced (no #!) has the
        # options of the script that sources it.
        if [[ $first == '#!'* ]]; then
            options=$(grep -m 1 -E '^set -' "$file" || true)
            [[ $options =~ ^set\ -[a-z]*e && $options =~ ^set\ -[a-z]*u && $options == *'o pipefail'* ]] ||
                [[ $options == *'#'* ]] || unguarded+=("$file: '${options:-no set line}'")
        fi
    elif [[ $file == *.py || $first =~ ^#!.*python ]]; then
        python+=("$file")
    fi
done < <(git ls-files -z)

status=0
shellcheck -x --source-path=SCRIPTDIR "${shell[@]}" || status=1
pyflakes3 "${python[@]}" || status=1
for file in "${unguarded[@]}"; do
    echo "$file: not set -euo pipefail, and no comment on the line that says why" >&2
    status=1
done
echo "${#shell[@]} shell scripts, ${#python[@]} Python scripts"
exit $status
