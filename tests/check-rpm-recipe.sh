#!/usr/bin/env bash
# Builds the RPM as a build service does, from packaging/goboard.spec and a source tarball of the
# tree, and checks it. The recipe's Version is the project's; rpmlint reports nothing on it; rpmbuild
# -bs makes the source RPM, and rpmbuild --rebuild of it builds, tests and packages goboard with the
# %cmake macros stood in (cmake-rpm-macros; Debian's rpm has none). That RPM passes check-package.sh
# and says what the project's own RPM says: name, version, licence, summary, URL, description,
# %changelog and files. The recipe writes the publisher's facts as text: its URL, Source0 and the
# signer of its %changelog are packaging/publisher.txt's, and where the build was given others
# (GOBOARD_HOMEPAGE, GOBOARD_RELEASES_URL, GOBOARD_MAINTAINER, as tools/release gives them) the
# recipe is built with them put in, as a publisher of a fork would edit it. Last, GOBOARD_PACKAGE=rpm on a
# machine without dpkg-buildflags stops at the configure and points to the recipe.
#
#   check-rpm-recipe.sh VERSION RPMLINT_SETTINGS PACKAGE    (PACKAGE: the RPM that cpack made)
# The build's settings come in the environment variables of the same names.
set -u # not -e: each check counts its failure and the next one runs
tests=$(cd "$(dirname "$0")" && pwd)
source "$tests/common.sh"
source_dir=$(dirname "$tests")
recipe=$source_dir/packaging/goboard.spec
version=$1 settings=$2 package=$3

# The recipe's bound on cmake is the version that CMakeLists.txt requires.
needed=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' "$source_dir/CMakeLists.txt")
bound=$(sed -n 's/^BuildRequires: *cmake >= *\([0-9.]*\) *$/\1/p' "$recipe")
[ -n "$needed" ] && [ "$bound" = "$needed" ] ||
    fail "$recipe: BuildRequires cmake >= '$bound', but CMakeLists.txt requires cmake $needed"

command -v rpmbuild >/dev/null || skip "no rpmbuild here (apt-get install rpm)"
command -v rpmlint >/dev/null || skip "no rpmlint here (apt-get install rpmlint)"

recipe_version=$(LC_ALL=C rpmspec -q --srpm --queryformat '%{VERSION}' "$recipe" 2>"$work/rpmspec.log")
if [ "$recipe_version" != "$version" ]; then
    cat "$work/rpmspec.log" >&2
    fail "$recipe: Version '$recipe_version', but the project's is $version"
    exit 1
fi

# The publisher's facts as packaging/publisher.txt gives them, and as the recipe writes them.
homepage=$(goboard_fact "$source_dir" GOBOARD_HOMEPAGE)
releases_url=$(goboard_fact "$source_dir" GOBOARD_RELEASES_URL)
maintainer=$(goboard_fact "$source_dir" GOBOARD_MAINTAINER)
recipe_url=$(LC_ALL=C rpmspec -q --srpm --queryformat '%{URL}' "$recipe" 2>/dev/null)
recipe_source=$(LC_ALL=C rpmspec -P "$recipe" 2>/dev/null | sed -n 's/^Source0: *//p')
recipe_signer=$(sed -n '/^%changelog/{n;p;q}' "$recipe")
[ "$recipe_url" = "$homepage" ] ||
    fail "$recipe: URL $recipe_url, but GOBOARD_HOMEPAGE in packaging/publisher.txt is $homepage"
[ "$recipe_source" = "$releases_url/$version/goboard-$version.tar.gz" ] ||
    fail "$recipe: Source0 $recipe_source, not GOBOARD_RELEASES_URL/$version/goboard-$version.tar.gz" \
        "($releases_url in packaging/publisher.txt)"
[[ $recipe_signer == "* "???" "???" "??" "????" $maintainer - $version-1" ]] ||
    fail "$recipe: the %changelog entry's line is '$recipe_signer', not" \
        "'* Day Mon DD YYYY $maintainer - $version-1' (GOBOARD_MAINTAINER in packaging/publisher.txt)"

LC_ALL=C rpmlint -c "$settings" "$recipe" >"$work/rpmlint.log" 2>&1
grep -E ': [EW]: ' "$work/rpmlint.log" >&2 && fail "rpmlint: errors or warnings on $recipe (above)"

# The recipe with the build's settings in place of packaging/publisher.txt's.
built_recipe=$work/goboard.spec
text=$(cat "$recipe")
text=${text//"$homepage"/"${GOBOARD_HOMEPAGE:-$homepage}"}
text=${text//"$releases_url"/"${GOBOARD_RELEASES_URL:-$releases_url}"}
text=${text//"$maintainer"/"${GOBOARD_MAINTAINER:-$maintainer}"}
printf '%s\n' "$text" >"$built_recipe"

# The source tarball as a release has it: goboard-VERSION/ and the files that Git knows, as they
# are in the tree now; in a tree unpacked from a source tarball, its files but the build trees. A
# tarball may be unpacked inside another project's work tree, where git answers for that one: the
# tree is goboard's checkout only where git's top is the tree's own.
mkdir -p "$work/sources" "$work/top"
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source_dir" && pwd -P)" ]; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard
else
    (cd "$source_dir" && find . -path ./build -prune -o ! -type d -printf '%P\0')
fi | (cd "$source_dir" && tar --null -T - --transform "s,^,goboard-$version/," \
    -czf "$work/sources/goboard-$version.tar.gz")
build=(rpmbuild --define "_topdir $work/top" --define "_sourcedir $work/sources")
if ! "${build[@]}" -bs "$built_recipe" >"$work/bs.log" 2>&1; then
    cat "$work/bs.log" >&2
    fail "rpmbuild -bs $recipe failed"
    exit 1
fi
source_rpm=$(echo "$work"/top/SRPMS/goboard-"$version"-*.src.rpm)
echo "rpmbuild -bs: $(basename "$source_rpm")"

# The build requirements are not in Debian's rpm database: --nodeps.
if ! "${build[@]}" --load "$tests/cmake-rpm-macros" --nodeps --rebuild "$source_rpm" \
    >"$work/rebuild.log" 2>&1; then
    tail -n 40 "$work/rebuild.log" >&2
    fail "rpmbuild --rebuild $(basename "$source_rpm") failed"
    exit 1
fi
rpm=$(echo "$work"/top/RPMS/*/goboard-"$version"-*.rpm)
# %check ran the tests, all of them passing.
summary=$(grep -E '^[0-9]+% tests passed' "$work/rebuild.log")
echo "rpmbuild --rebuild, %check: ${summary:-no test summary}"
[[ $summary == '100% tests passed'* ]] ||
    fail "rpmbuild --rebuild ran no tests, or not all passed: the recipe's %check runs %ctest"
(cd "$(dirname "$rpm")" && sha256sum "$(basename "$rpm")" >"$(basename "$rpm").sha256")
GOBOARD_RPM_KIND=rpm-recipe bash "$tests/check-package.sh" "$rpm"
case $? in
0) package_checked=yes ;;
77) package_checked=no ;; # said why above, and said again at the end
*) fail "the RPM of $recipe does not pass the package check" ;;
esac

# What the two RPMs say of goboard, and the files they hold, but for the build IDs, which the
# flags change, and the notices and bill of materials of what the project's own build links in
# (cmake/notices.cmake), which a distribution writes its own way.
facts='%{NAME} %{VERSION}\n%{LICENSE}\n%{SUMMARY}\n%{URL}\n%{DESCRIPTION}\n'
facts+='[* %{CHANGELOGTIME:day} %{CHANGELOGNAME}\n%{CHANGELOGTEXT}\n]'
for query in "--queryformat=$facts" --list; do
    for file in "$package" "$rpm"; do
        LC_ALL=C rpm -qp "$query" "$file" 2>/dev/null |
            grep -v -e '^/usr/lib/\.build-id' -e '^/usr/share/doc/goboard/\(NOTICE\|goboard\.cdx\.json\)$' \
                -e '^/usr/share/licenses/goboard/LGPL-2\.1$' >"$file.query"
    done
    diff "$package.query" "$rpm.query" >&2 ||
        fail "the RPMs of $recipe and of cpack differ (${query%%=*}; above, < cpack's, > the recipe's)"
done
rm -f "$package.query"

# GOBOARD_PACKAGE=rpm where there is no dpkg-buildflags: a PATH that holds every program here but dpkg's.
path_without "$work/no-dpkg" 'dpkg*'
PATH=$work/no-dpkg cmake -S "$source_dir" -B "$work/configure" -D GOBOARD_PACKAGE=rpm \
    -D CMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$work/configure.log" 2>&1 &&
    fail "GOBOARD_PACKAGE=rpm configured without dpkg-buildflags"
grep -q 'packaging/goboard.spec' "$work/configure.log" ||
    fail "GOBOARD_PACKAGE=rpm without dpkg-buildflags: the configure does not point to the recipe:" \
        "$(grep -A3 'Error' "$work/configure.log")"

[ "${package_checked:-}" != no ] || skip "the RPM of $recipe: the package check could not run whole (above)"
[ "$failures" -eq 0 ]
