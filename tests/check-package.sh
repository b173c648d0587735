#!/usr/bin/env bash
# Opens each package given and checks what it holds: every entry and its mode, as its kind's lines
# of package-contents.txt list them (the program where the package's system looks for it, the
# READMEs and their picture, the licence, the change log and, on Linux, the man page), and a
# tarball's or a ZIP's entries in the order of their names.
# Checks a CPack package against the .sha256 file beside it, and runs its program through the
# board, /dev/full and last-write checks (the Windows one under Wine, the arm64 ones under qemu-user, the
# x86-64 tarball's also in an empty root). The Debian packages' and the RPMs' programs must be
# hardened, and an RPM must install into a scratch root and be removed from it cleanly. What cannot
# be checked here is said at the end, and the script skips (77) unless a check failed.
#
#   check-package.sh PACKAGE...    (.tar.gz, .rpm or .zip as CPack makes them, .deb as dpkg-buildpackage)
#   check-package.sh BUILD_DIR VERSION    (the packages of VERSION that cpack made in BUILD_DIR)
set -u # not -e or pipefail: each check counts its failure and the next one runs; grep -q may end a pipe early
tests=$(cd "$(dirname "$0")" && pwd)
source "$tests/common.sh"
export WINEDEBUG=-all

if [ -d "${1:-}" ]; then
    built=("$1"/goboard?"$2"?*.sha256)
    [ -f "${built[0]}" ] || { echo "no package of $2 in $1: make it with cpack first" >&2; exit 1; }
    set -- "${built[@]%.sha256}"
fi

# A Wine prefix of its own unless the caller has one ready (and its wineserver running); its first
# start takes a few seconds. Its own prefix's wineserver runs until the script ends.
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX=$work/wineprefix
    own_wine_server=yes
    trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
fi

# newest_glibc PROGRAM: the highest version of the C library's symbols that PROGRAM imports, from
# its version needs (readelf reads a program of any processor).
newest_glibc() {
    LC_ALL=C readelf -W -V "$1" | sed -n 's/.* Name: GLIBC_\([0-9.]*\) .*/\1/p' | sort -V | tail -n 1
}

# expect_man_day PACKAGE PAGE DAY: the man page PAGE, gzipped or not, is dated DAY (YYYY-MM-DD).
expect_man_day() {
    local want got
    want=".Dd $(LC_ALL=C date -u -d "$3" '+%B %-d, %Y')"
    got=$(gzip -dcf "$2" | head -n 1)
    [ "$got" = "$want" ] || fail "$1: the man page begins '$got', not '$want', the day of its entry"
}

# expect_listing PACKAGE KIND: the listing in $work/listing, "MODE PATH" lines, is KIND's in
# package-contents.txt, entry for entry.
expect_listing() {
    local entry
    tr -d '\r' <"$tests/package-contents.txt" | sed -n "s/^$2 //p" | LC_ALL=C sort -k 2 >"$work/want-listing"
    LC_ALL=C sort -k 2 -o "$work/listing" "$work/listing"
    LC_ALL=C join -1 2 -2 2 -a 1 -a 2 -e none -o 0,1.1,2.1 "$work/listing" "$work/want-listing" >"$work/joined"
    while read -r entry mode want; do
        if [ "$want" = none ]; then
            fail "$1: a stray $entry ($mode), which package-contents.txt does not list for $2"
        elif [ "$mode" = none ]; then
            fail "$1: no $entry, which package-contents.txt lists for $2"
        elif [ "$mode" != "$want" ]; then
            fail "$1: $entry is $mode, not $want"
        fi
    done <"$work/joined"
}

not_run=()
for package in "$@"; do
    package=$(realpath "$package")
    name=$(basename "$package")
    contents=$work/$name
    mkdir -p "$contents"
    # CPack writes a checksum beside each package; dpkg-buildpackage beside the .deb writes none.
    [[ $name == *.deb ]] || (cd "$(dirname "$package")" && sha256sum --quiet -c "$name.sha256") ||
        fail "$package: does not match $name.sha256"

    doc=share/doc/goboard
    # The day of the package's version in the change log, which dates its man page and change logs.
    version=$(echo "$name" | sed -E 's/^goboard[-_]([0-9][0-9.]*[0-9])[-_.].*/\1/')
    day=$(sed -n "s/^## ${version//./\\.} (\([0-9-]*\))\$/\1/p" "$tests/../CHANGELOG.md")
    [ -n "$day" ] || fail "$name: CHANGELOG.md has no entry for its version, '$version'"
    case $name in
    *.deb)
        kind=deb
        # Debian's layout: a game in /usr/games, the licence as a copyright file.
        unpack_package "$package" "$contents" && contents=$contents/usr
        program=games/goboard
        LC_ALL=C dpkg-deb -c "$package" | awk '$6 != "./" { sub(/^\.\//, "", $6); print $1, $6 }' >"$work/listing"
        copyright=$(copyright_line "$tests/../LICENSE")
        grep -qxF "Copyright: ${copyright#Copyright (c) }" "$contents/$doc/copyright" ||
            fail "$name: the copyright file does not name the licence's holder"
        expect_man_day "$name" "$contents/share/man/man6/goboard.6.gz" "$day"
        # dpkg-shlibdeps's bound is the newest symbol version that the program needs.
        depends=$(LC_ALL=C dpkg-deb -f "$package" Depends)
        glibc=$(newest_glibc "$contents/$program")
        [[ $depends == *"libc6 (>= $glibc)"* ]] ||
            fail "$name: Depends '$depends', but its program needs GLIBC_$glibc"
        ;;
    *.rpm)
        # The project's RPM, or one that a distribution builds from the recipe (rpm-recipe).
        kind=${GOBOARD_RPM_KIND:-rpm}
        # As Fedora ships a command: /usr/bin, the licence marked as such, and Requires from rpm's
        # dependency generator that name the C library alone.
        unpack_package "$package" "$contents" && contents=$contents/usr
        program=bin/goboard
        LC_ALL=C rpm -qp --queryformat '[%{FILEMODES:perms} %{FILENAMES}\n]' "$package" 2>/dev/null |
            awk '$2 !~ "^/usr/lib/\\.build-id(/|$)" { sub(/^\//, "", $2); if ($1 ~ /^d/) $2 = $2 "/"; print }' \
                >"$work/listing"
        # The LGPL's text, for the C library's start files, where the package gives their NOTICE.
        licences=/usr/share/licenses/goboard/LICENSE
        [ ! -e "$contents/$doc/NOTICE" ] || licences="/usr/share/licenses/goboard/LGPL-2.1 $licences"
        [ "$(LC_ALL=C rpm -qp --licensefiles "$package" 2>/dev/null | tr '\n' ' ')" = "$licences " ] ||
            fail "$name: its licence files are not $licences"
        LC_ALL=C rpm -qp --requires "$package" 2>/dev/null >"$work/requires"
        grep -q '^libc\.so\.6(GLIBC_[0-9.]*)(64bit)$' "$work/requires" ||
            fail "$name: does not require the C library's symbol versions"
        grep -v -e '^libc\.so\.6(.*)(64bit)$' -e '^rtld(GNU_HASH)$' -e '^rpmlib(' "$work/requires" >&2 &&
            fail "$name: requires more than the C library (above)"
        newest=$(sed -n 's/^libc\.so\.6(GLIBC_\([0-9.]*\))(64bit)$/\1/p' "$work/requires" |
            sort -V | tail -n 1)
        glibc=$(newest_glibc "$contents/$program")
        [ "$newest" = "$glibc" ] ||
            fail "$name: requires the C library's GLIBC_$newest, but its program needs GLIBC_$glibc"
        expect_man_day "$name" "$contents/share/man/man6/goboard.6.gz" "$day"
        changelog_day=$(LC_ALL=C rpm -qp --queryformat '%{CHANGELOGTIME:day}' "$package" 2>/dev/null)
        [ "$changelog_day" = "$(LC_ALL=C date -u -d "$day" '+%a %b %d %Y')" ] ||
            fail "$name: its %changelog is dated $changelog_day, not $day, the day of its entry"
        prefixes=$(LC_ALL=C rpm -qp --queryformat '%{PREFIXES}' "$package" 2>/dev/null)
        [ "$prefixes" = "(none)" ] || fail "$name: relocatable, with the prefix $prefixes"
        ;;
    *.tar.gz)
        kind=tarball program=bin/goboard
        ;;&
    *.zip)
        # As Windows users expect: the program at the top of the folder, beside its documents.
        kind=zip program=goboard.exe
        ;;&
    *.tar.gz | *.zip)
        # CPack puts everything under one directory named after the package.
        unpack_package "$package" "$contents" && contents=$(echo "$contents"/*/)
        LC_ALL=C cmake -E tar tvf "$package" | awk '{ path = $NF; sub(/^[^\/]*\//, "", path) }
            path != "" { print $1, path }' >"$work/listing"
        # In the order of their names, whatever order the builder's file system lists them in.
        cut -d ' ' -f 2 "$work/listing" | LC_ALL=C sort -c 2>/dev/null ||
            fail "$name: its members are not in the order of their names"
        [ "$kind" = zip ] || expect_man_day "$name" "$contents/share/man/man6/goboard.6" "$day"
        ;;
    *)
        fail "$package: not a package this script knows"
        continue
        ;;
    esac

    expect_listing "$name" "$kind"
    if [ ! -f "$contents/$program" ]; then
        fail "$name: no $program"
        continue
    fi
    if [ "$kind" = zip ]; then
        # The ZIP's system name says which Windows the program is for; it loads only system DLLs.
        # It runs under the Wine loader of its width, as the tests of its build do.
        case $name in
        *-win32.zip) format=pei-i386 processor=i686 ;;
        *) format=pei-x86-64 processor=x86_64 ;;
        esac
        LC_ALL=C objdump -p "$contents/$program" | grep -q "file format $format\$" ||
            fail "$name: $program is not $format"
        # Read by binutils' objdump and by LLVM's where it is, which names the format otherwise.
        for reader in objdump llvm-objdump; do
            command -v $reader >/dev/null || { not_run+=("$name: no $reader here to read $program"); continue; }
            bash "$tests/check-linkage.sh" $reader "$contents/$program" ||
                fail "$name: $program loads more than system DLLs, says $reader"
        done
        loader=$(cmake -D WINE_PROCESSOR=$processor -P "$tests/../cmake/wine-loader.cmake")
        if [ -z "$loader" ]; then
            fail "$name: no Wine loader here to run $program"
            continue
        fi
        make_wine_prefix
        [ -z "${own_wine_server:-}" ] || start_wine_server || fail "$name: no wineserver to run it"
        own_wine_server=
        run=("$loader" "$contents/$program")
        line_end=(--crlf)
    else
        # The package's name says which processor the program is for; the arm64 one runs under
        # qemu-user, the Debian package's with Debian's C library for arm64 (libc6:arm64).
        case $name in
        *-aarch64.tar.gz | *_arm64.deb | *.aarch64.rpm) machine=AArch64 emulator=qemu-aarch64 ;;
        *) machine=X86-64 emulator= ;;
        esac
        run=(${emulator:+"$emulator"} "$contents/$program")
        LC_ALL=C readelf -h "$contents/$program" | grep -q "^ *Machine: .*$machine\$" ||
            fail "$name: $program is not for $machine"
        line_end=()
    fi
    # A case that cannot run here says why and is left out (status 77).
    for case in board dev-full last-write; do
        bash "$tests/check-goboard.sh" "${line_end[@]}" $case "${run[@]}"
        case $? in
        0) echo "$name: $program passes the $case case" ;;
        77) not_run+=("$name: the $case case (above)") ;;
        *) fail "$name: $program fails the $case case" ;;
        esac
    done
    # The tarball is for any Linux: its program needs no C library, nor anything else. An empty
    # root holds no qemu to run an arm64 one.
    if [ "$kind" = tarball ]; then
        bash "$tests/check-linkage.sh" --static objdump "$contents/$program" ||
            fail "$name: $program is not static"
        if [ "$machine" = X86-64 ]; then
            bash "$tests/check-goboard.sh" empty-root "$contents/$program"
            case $? in
            0) echo "$name: $program is static and draws the board in an empty root" ;;
            77) not_run+=("$name: the empty-root case (above)") ;;
            *) fail "$name: $program does not draw the board in an empty root" ;;
            esac
        fi
    fi
    # The Debian packages' and the RPMs' programs are hardened: PIE, full RELRO with immediate
    # binding, fortified functions. (lintian checks the Debian packages too; rpmlint sees only PIE.)
    if [ "$kind" = deb ] || [[ $kind == rpm* ]]; then
        LC_ALL=C readelf -h "$contents/$program" | grep -q '^ *Type: *DYN' || fail "$name: $program is not PIE"
        LC_ALL=C readelf -l "$contents/$program" | grep -q ' GNU_RELRO ' || fail "$name: $program has no RELRO"
        LC_ALL=C readelf -d "$contents/$program" | grep -q '(FLAGS).*BIND_NOW' ||
            fail "$name: $program does not bind immediately"
        # Fortified as lintian reads it: the program calls none of the C library's functions that
        # have a checked form (__NAME_chk) in its plain form. goboard calls none of those at all.
        LC_ALL=C readelf -W --dyn-syms "$(gcc -print-file-name=libc.so.6)" |
            awk '{ sub(/@.*/, "", $8) } $8 ~ /^__.+_chk$/ { print substr($8, 3, length($8) - 6) }' \
                >"$work/checkable"
        LC_ALL=C readelf -W --dyn-syms "$contents/$program" |
            awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' |
            grep -Fx -f "$work/checkable" >"$work/unfortified" &&
            fail "$name: $program calls $(tr '\n' ' ' <"$work/unfortified")unfortified"
    fi
    # Installed into a scratch root and removed again, the RPM leaves none of its files or
    # directories behind. That root has no C library for rpm to find, hence --nodeps, and may be of
    # another processor than the package, hence --ignorearch. rpm's own database, which Debian's
    # rpm keeps in the home folder under the root, stays.
    if [[ $kind == rpm* ]]; then
        if [ "$(id -u)" -ne 0 ]; then
            not_run+=("$name: not installed into a scratch root, which needs root")
        else
            root=$work/root-$name
            mkdir "$root"
            LC_ALL=C rpm -qpl "$package" 2>/dev/null >"$work/owned"
            rpm --root "$root" -i --nodeps --ignorearch "$package" >"$work/rpm.log" 2>&1 ||
                { cat "$work/rpm.log" >&2; fail "$name: rpm -i failed"; }
            [ -x "$root/usr/bin/goboard" ] || fail "$name: rpm -i installed no /usr/bin/goboard"
            rpm --root "$root" -e goboard >"$work/rpm.log" 2>&1 ||
                { cat "$work/rpm.log" >&2; fail "$name: rpm -e failed"; }
            while read -r path; do
                [ -e "$root$path" ] || [ -L "$root$path" ] && fail "$name: rpm -e left $path"
            done <"$work/owned"
            echo "$name: installed with rpm and removed, $(wc -l <"$work/owned") paths, none left"
        fi
    fi
done

if [ ${#not_run[@]} -gt 0 ]; then
    reasons=$(printf '%s; ' "${not_run[@]}")
    skip "not checked here: ${reasons%; }"
fi
[ "$failures" -eq 0 ]
