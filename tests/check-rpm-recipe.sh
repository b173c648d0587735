#!/usr/bin/env bash
# Builds the RPM as a build service does, from a source tarball and the recipe that it holds,
# packaging/goboard.spec, and checks it. The recipe's Version is the project's, its cmake bound is
# what CMakeLists.txt requires, and its License, Summary and %changelog are what the configure of
# the project's own RPM gives (the %changelog of this version's entry of CHANGELOG.md); rpmlint
# reports nothing on it. Its URL, Source0 and the signer of its %changelog are the publisher's facts
# of packaging/publisher.txt; where settings are given (as tools/release gives them) the recipe is
# built with them put in, as a publisher of a fork would edit it. rpmbuild -bs makes the source
# RPM, and rpmbuild --rebuild of it builds, tests and packages goboard with the %cmake macros stood
# in (cmake-rpm-macros; Debian's rpm has none); that RPM passes check-package.sh. Last, an RPM
# build of the project on a machine without dpkg-buildflags stops at the configure and points to
# the recipe.
#
#   check-rpm-recipe.sh TARBALL [-D NAME=VALUE]...    (TARBALL: goboard-VERSION.tar.gz)
set -u # not -e: each check counts its failure and the next one runs
tests=$(cd "$(dirname "$0")" && pwd)
source "$tests/common.sh"
tarball=$(realpath "$1")
shift
settings=("$@")
version=$(basename "$tarball" .tar.gz)
version=${version#goboard-}
source_dir=$work/goboard-$version
recipe=$source_dir/packaging/goboard.spec
tar -xzf "$tarball" -C "$work" || { fail "cannot unpack $tarball"; exit 1; }
[ -f "$recipe" ] || { fail "$tarball holds no goboard-$version/packaging/goboard.spec"; exit 1; }

# The recipe's bound on cmake is the version that CMakeLists.txt requires.
needed=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' "$source_dir/CMakeLists.txt")
bound=$(sed -n 's/^BuildRequires: *cmake >= *\([0-9.]*\) *$/\1/p' "$recipe")
[ -n "$needed" ] && [ "$bound" = "$needed" ] ||
    fail "packaging/goboard.spec: BuildRequires cmake >= '$bound', but CMakeLists.txt requires cmake $needed"

command -v rpmbuild >/dev/null || skip "no rpmbuild here (apt-get install rpm)"
command -v rpmlint >/dev/null || skip "no rpmlint here (apt-get install rpmlint)"

project_version=$(sed -n 's/^project(goboard VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ "$project_version" = "$version" ] ||
    fail "$tarball: the project's version is '$project_version', not the tarball's $version"
recipe_version=$(LC_ALL=C rpmspec -q --srpm --queryformat '%{VERSION}' "$recipe" 2>"$work/rpmspec.log")
if [ "$recipe_version" != "$version" ]; then
    cat "$work/rpmspec.log" >&2
    fail "packaging/goboard.spec: Version '$recipe_version', but the project's is $version"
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
    fail "packaging/goboard.spec: URL $recipe_url, but GOBOARD_HOMEPAGE in packaging/publisher.txt is $homepage"
[ "$recipe_source" = "$releases_url/$version/goboard-$version.tar.gz" ] ||
    fail "packaging/goboard.spec: Source0 $recipe_source, not GOBOARD_RELEASES_URL/$version/goboard-$version.tar.gz" \
        "($releases_url in packaging/publisher.txt)"
[[ $recipe_signer == "* "???" "???" "??" "????" $maintainer - $version-1" ]] ||
    fail "packaging/goboard.spec: the %changelog entry's line is '$recipe_signer', not" \
        "'* Day Mon DD YYYY $maintainer - $version-1' (GOBOARD_MAINTAINER in packaging/publisher.txt)"

# The recipe with the settings given in place of packaging/publisher.txt's.
setting() {
    local option
    for option in "${settings[@]}"; do
        [[ $option != "$1="* ]] || { echo "${option#*=}"; return; }
    done
    echo "$2"
}
built_recipe=$work/goboard.spec
text=$(cat "$recipe")
text=${text//"$homepage"/"$(setting GOBOARD_HOMEPAGE "$homepage")"}
text=${text//"$releases_url"/"$(setting GOBOARD_RELEASES_URL "$releases_url")"}
text=${text//"$maintainer"/"$(setting GOBOARD_MAINTAINER "$maintainer")"}
printf '%s\n' "$text" >"$built_recipe"

# What the configure of the project's own RPM makes of the project's files, with the same settings:
# the licence, the summary and the %changelog that cpack gives the RPM, and rpmlint's settings.
configure=$work/configure
if ! cmake -S "$source_dir" -B "$configure" -D GOBOARD_PACKAGE=rpm "${settings[@]}" \
    >"$work/configure.log" 2>&1; then
    cat "$work/configure.log" >&2
    fail "the configure of the project's RPM failed"
    exit 1
fi
cpack_setting() {
    sed -n "s/^set($1 \"\(.*\)\")\$/\1/p" "$configure/CPackConfig.cmake"
}
for fact in License:CPACK_RPM_PACKAGE_LICENSE Summary:CPACK_PACKAGE_DESCRIPTION_SUMMARY; do
    tag=${fact%%:*} variable=${fact#*:}
    want=$(cpack_setting "$variable")
    got=$(sed -n "s/^$tag: *//p" "$built_recipe")
    [ -n "$want" ] && [ "$got" = "$want" ] ||
        fail "packaging/goboard.spec: $tag '$got', but the project's RPM gives '$want' ($variable)"
done
sed -n '/^%changelog$/,$p' "$built_recipe" | tail -n +2 | diff "$configure/rpm/changelog" - >&2 ||
    fail "packaging/goboard.spec: its %changelog is not CHANGELOG.md's entry for $version" \
        "(above, < as the project's RPM gives it, > the recipe's)"

LC_ALL=C rpmlint -c "$configure/rpmlint.toml" "$built_recipe" >"$work/rpmlint.log" 2>&1
grep -E ': [EW]: ' "$work/rpmlint.log" >&2 && fail "rpmlint: errors or warnings on packaging/goboard.spec (above)"

mkdir -p "$work/sources" "$work/top"
ln -s "$tarball" "$work/sources/goboard-$version.tar.gz"
build=(rpmbuild --define "_topdir $work/top" --define "_sourcedir $work/sources")
if ! "${build[@]}" -bs "$built_recipe" >"$work/bs.log" 2>&1; then
    cat "$work/bs.log" >&2
    fail "rpmbuild -bs packaging/goboard.spec failed"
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
*) fail "the RPM of packaging/goboard.spec does not pass the package check" ;;
esac

# The project's RPM where there is no dpkg-buildflags: a PATH that holds every program here but
# dpkg's.
path_without "$work/no-dpkg" 'dpkg*'
PATH=$work/no-dpkg cmake -S "$source_dir" -B "$work/no-dpkg-configure" -D GOBOARD_PACKAGE=rpm \
    -D CMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$work/no-dpkg.log" 2>&1 &&
    fail "GOBOARD_PACKAGE=rpm configured without dpkg-buildflags"
grep -q 'packaging/goboard.spec' "$work/no-dpkg.log" ||
    fail "GOBOARD_PACKAGE=rpm without dpkg-buildflags: the configure does not point to the recipe:" \
        "$(grep -A3 'Error' "$work/no-dpkg.log")"

[ "${package_checked:-}" != no ] || skip "the RPM of packaging/goboard.spec: the package check could not run whole (above)"
[ "$failures" -eq 0 ]
