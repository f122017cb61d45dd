#!/usr/bin/env bats
# What a user or a distribution gets: the installed files, the man pages
# and the Debian package.

load ../lib/helpers

BUILD_DIR=${BUILD_DIR:-$BATS_TEST_DIRNAME/../../build}
SOURCE_DIR=$BATS_TEST_DIRNAME/../..
MAN_PAGES=("$BUILD_DIR/release/man/setbyte.1" "$BUILD_DIR/release/man/getbyte.1")
# Who the package's build names as its publisher (cmake/maintainer.cmake).
PUBLISHER_NAME="Test Publisher"
PUBLISHER_ADDRESS=publisher@example.net

# One Debian package, source and binary, for all the tests of this file,
# built as the release target builds it, with its files unpacked.
setup_file() {
    local log="$BATS_FILE_TMPDIR/package.log"
    PACKAGE=$BUILD_DIR/setbyte_${SETBYTE_VERSION}_$(dpkg --print-architecture).deb
    CHANGES=$BUILD_DIR/release/debian/setbyte_${SETBYTE_VERSION}_$(dpkg --print-architecture).changes
    export PACKAGE CHANGES
    if ! command -v dh >/dev/null; then
        export NO_PACKAGE="needs debhelper to build the Debian package (Debian: debhelper)"
        return 0
    fi
    rm -f "$PACKAGE"
    DEBFULLNAME=$PUBLISHER_NAME DEBEMAIL=$PUBLISHER_ADDRESS \
        cmake --build "$BUILD_DIR" --target debian_package >"$log" 2>&1 || { cat "$log"; return 1; }
    dpkg-deb -x "$PACKAGE" "$BATS_FILE_TMPDIR/root"
}

needs_package() {
    if [ -n "${NO_PACKAGE:-}" ]; then skip "$NO_PACKAGE"; fi
}

@test "the man pages are clean under mandoc's lint" {
    run mandoc -Tlint -Wwarning "${MAN_PAGES[@]}"
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    [ -z "$output" ] || { echo "$output"; return 1; }
}

@test "one version: the project's, in the package, its changelog and both man pages" {
    needs_package
    [ -n "$SETBYTE_VERSION" ]
    [ "$(dpkg-deb -f "$PACKAGE" Version)" = "$SETBYTE_VERSION" ]
    zcat "$BATS_FILE_TMPDIR/root/usr/share/doc/setbyte/changelog.gz" >"$BATS_TEST_TMPDIR/changelog"
    [ "$(dpkg-parsechangelog -l "$BATS_TEST_TMPDIR/changelog" -S Version)" = "$SETBYTE_VERSION" ]
    for page in setbyte getbyte; do
        title=$(zcat "$BATS_FILE_TMPDIR/root/usr/share/man/man1/$page.1.gz" | grep '^\.TH ')
        [[ "$title" == *" \"setbyte $SETBYTE_VERSION\" "* ]] || { echo "$page(1): $title"; return 1; }
    done
}

@test "debian/changelog is CHANGELOG.md in Debian's format, and the package's changelog is it" {
    changelog="$SOURCE_DIR/debian/changelog"
    run dpkg-parsechangelog -l "$changelog" --all -S Version
    [ "$status" -eq 0 ]
    [ "$output" = "$(sed -n 's/^## \([^ ]*\) .*/\1/p' "$SOURCE_DIR/CHANGELOG.md")" ]
    # Each item a "*" of its own, its text as in CHANGELOG.md.
    sed -n '/^## /,$p' "$SOURCE_DIR/CHANGELOG.md" | sed -n 's/^- //p' | tr -d '`' >"$BATS_TEST_TMPDIR/items"
    sed -n 's/^  \* //p' "$changelog" >"$BATS_TEST_TMPDIR/bullets"
    [ -s "$BATS_TEST_TMPDIR/items" ]
    diff "$BATS_TEST_TMPDIR/items" "$BATS_TEST_TMPDIR/bullets"
    # Made again from CHANGELOG.md, by whoever signed it, it is the same.
    signer=$(dpkg-parsechangelog -l "$changelog" -S Maintainer)
    # shellcheck disable=SC2001 # a back-reference, which an expansion has not
    DEBFULLNAME=${signer% <*} DEBEMAIL=$(sed 's/.*<\(.*\)>$/\1/' <<<"$signer") \
        cmake -DCHANGELOG="$SOURCE_DIR/CHANGELOG.md" -DPACKAGE=setbyte \
        -DOUTPUT="$BATS_TEST_TMPDIR/made" -P "$SOURCE_DIR/cmake/debian-changelog.cmake"
    diff "$changelog" "$BATS_TEST_TMPDIR/made" || {
        echo "debian/changelog is out of date: cmake -DCHANGELOG=CHANGELOG.md -DPACKAGE=setbyte" \
             "-DOUTPUT=debian/changelog -P cmake/debian-changelog.cmake"; return 1; }
    needs_package
    cmp "$changelog" <(zcat "$BATS_FILE_TMPDIR/root/usr/share/doc/setbyte/changelog.gz")
}

@test "the package names as its maintainer whom DEBFULLNAME and DEBEMAIL name" {
    needs_package
    [ "$(dpkg-deb -f "$PACKAGE" Maintainer)" = "$PUBLISHER_NAME <$PUBLISHER_ADDRESS>" ]
    # Unset, the reserved example address stands in.
    [ "$(env -u DEBFULLNAME -u DEBEMAIL cmake -P "$SOURCE_DIR/cmake/maintainer.cmake")" = \
        "The setbyte authors <setbyte@example.org>" ]
}

@test "cmake --install puts stripped programs and man pages for its prefix in place, and no lintian override" {
    prefix="$BATS_TEST_TMPDIR/prefix"
    cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
    for program in setbyte getbyte; do
        [ -x "$prefix/bin/$program" ]
        run readelf -SW "$prefix/bin/$program"
        [[ "$output" != *.symtab* ]] || { echo "$program is not stripped"; return 1; }
    done
    for page in setbyte getbyte; do
        run mandoc -T ascii "$prefix/share/man/man1/$page.1.gz"
        [ "$status" -eq 0 ]
        [[ "$output" == *"$page - "* ]] || { echo "$output"; return 1; }
        enable=$(zcat "$prefix/share/man/man1/$page.1.gz" | grep 'enable \\-f')
        [ "$enable" = ".B \"enable \\-f $prefix/lib/bash/setbyte setbyte getbyte\"" ] ||
            { echo "$page(1): $enable"; return 1; }
    done
    [ ! -e "$prefix/share/lintian" ]
    "$prefix/bin/setbyte" 19
    run "$prefix/bin/getbyte"
    [ "$status" -eq 19 ]
}

@test "an install from the same build tree into another prefix, while this one runs, leaves this one's man pages alone" {
    first="$BATS_TEST_TMPDIR/first" second="$BATS_TEST_TMPDIR/second"
    # The first install is held for 3 s once its pages are made, before it
    # puts the first in place; the second runs whole in that time.
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    strace_with "unlink:delay_enter=3000000:when=1"
    strace_command+=(-e trace=unlink -P "$first/share/man/man1/setbyte.1.gz")
    start_strace_command cmake --install "$BUILD_DIR" --prefix "$first"
    wait_for_system_call unlink
    cmake --install "$BUILD_DIR" --prefix "$second" >/dev/null
    end_traced
    [ "$status" -eq 0 ] || { echo "$stderr"; return 1; }
    for prefix in "$first" "$second"; do
        for page in setbyte getbyte; do
            enable=$(zcat "$prefix/share/man/man1/$page.1.gz" | grep 'enable \\-f')
            [ "$enable" = ".B \"enable \\-f $prefix/lib/bash/setbyte setbyte getbyte\"" ] ||
                { echo "$prefix: $page(1): $enable"; return 1; }
        done
    done
}

@test "the package's man pages name the package's loadable" {
    needs_package
    for page in setbyte getbyte; do
        enable=$(zcat "$BATS_FILE_TMPDIR/root/usr/share/man/man1/$page.1.gz" | grep 'enable \\-f')
        [ "$enable" = '.B "enable \-f /usr/lib/bash/setbyte setbyte getbyte"' ] ||
            { echo "$page(1): $enable"; return 1; }
    done
}

# Runs SCRIPT with /usr and /var on layers of the test's own over the real
# ones, in a mount namespace of its own, so that a package installed there
# is gone with the namespace. Exits 99 where the layers cannot be had.
on_own_usr_and_var() {
    local layer="$BATS_TEST_TMPDIR/layer"
    mkdir "$layer"
    timeout 120 unshare --mount --propagation private sh -c '
        layer=$0
        mount -t tmpfs tmpfs "$layer" || exit 99
        for tree in usr var; do
            mkdir "$layer/$tree" "$layer/$tree-work" &&
                mount -t overlay overlay \
                    -o "lowerdir=/$tree,upperdir=$layer/$tree,workdir=$layer/$tree-work" "/$tree" || exit 99
        done
        exec sh -c "$@"' "$layer" "$@"
}

@test "uninstalling after the package is installed removes all that the install made, and no file of the package" {
    needs_package
    needs_mount_namespace
    dest="$BATS_TEST_TMPDIR/dest"
    mkdir "$dest"
    DESTDIR=$dest cmake --install "$BUILD_DIR" >/dev/null
    [ -x "$dest/usr/local/bin/setbyte" ]
    dpkg-deb --contents "$PACKAGE" | awk '$1 !~ /^d/ { print substr($6, 2) }' >"$BATS_TEST_TMPDIR/packaged"
    [ -s "$BATS_TEST_TMPDIR/packaged" ]
    run on_own_usr_and_var '
        package=$0 build=$1 packaged=$2
        dpkg-deb -x "$package" / || exit 99
        DESTDIR=$3 cmake --build "$build" --target uninstall >/dev/null || exit 98
        while read -r file; do [ -e "$file" ] || echo "uninstall removed $file"; done <"$packaged"
        ' "$PACKAGE" "$BUILD_DIR" "$BATS_TEST_TMPDIR/packaged" "$dest"
    [ "$status" -ne 99 ] || skip "no overlay mount over /usr here"
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    [ -z "$output" ] || { echo "$output"; return 1; }
    run find "$dest" -mindepth 1
    [ -z "$output" ] || { echo "left behind:"; echo "$output"; return 1; }
}

@test "the package installs with dpkg, works from the shells and the manual, and purges without a trace" {
    needs_package
    needs_mount_namespace
    command -v zsh >/dev/null || skip "needs zsh (Debian: zsh)"
    run on_own_usr_and_var '
        package=$0 cell=$1
        dpkg -i "$package" >/dev/null || exit 1
        export SETBYTE_CELL=$cell
        setbyte 42; getbyte; echo "program $?"
        bash --norc -c "enable -f /usr/lib/bash/setbyte setbyte getbyte && setbyte 43; getbyte; echo \"bash \$?\""
        zsh -f -c "zmodload setbyte && setbyte 44; getbyte; print zsh \$?"
        man -w setbyte getbyte
        dpkg --purge setbyte >/dev/null || exit 1
        dpkg-query -W setbyte 2>/dev/null && echo "still known to dpkg"
        for file in /usr/bin/setbyte /usr/bin/getbyte /usr/lib/bash/setbyte /usr/share/doc/setbyte; do
            [ ! -e "$file" ] || echo "left behind: $file"
        done
        ' "$PACKAGE" "$BATS_TEST_TMPDIR/cell"
    [ "$status" -ne 99 ] || skip "no overlay mount over /usr and /var here"
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    [ "$output" = "$(printf '%s\n' 'program 42' 'bash 43' 'zsh 44' \
        /usr/share/man/man1/setbyte.1.gz /usr/share/man/man1/getbyte.1.gz)" ] || { echo "$output"; return 1; }
}

@test "the Debian package holds the programs, builtins, man pages, copyright, changelog and override, and nothing else" {
    needs_package
    command -v zsh >/dev/null || skip "needs zsh (Debian: zsh), to say where its modules go"
    expected=(bin/setbyte bin/getbyte lib/bash/setbyte share/man/man1/setbyte.1.gz share/man/man1/getbyte.1.gz
              share/doc/setbyte/copyright share/doc/setbyte/changelog.gz share/lintian/overrides/setbyte)
    # Where this machine's zsh looks for modules without being told.
    expected+=("$(zsh -f -c 'print -r -- $module_path[1]' | sed 's|^/usr/||')/setbyte.so")
    run diff <(printf './usr/%s\n' "${expected[@]}" | sort) \
        <(dpkg-deb --contents "$PACKAGE" | awk '$1 !~ /^d/ { print $6 }' | sort)
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
}

@test "lintian finds no error, warning or information in the source and binary packages" {
    needs_package
    command -v lintian >/dev/null || skip "needs lintian (Debian: lintian)"
    run lintian --fail-on error,warning,info --info "$CHANGES"
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    run grep -E '^[EWI]: ' <<<"$output"
    [ "$status" -eq 1 ] || { echo "$output"; return 1; }
    grep -q '\.dsc$' "$CHANGES" || { echo "no source package in $CHANGES"; return 1; }
}

@test "the package's copyright file gives LICENSE's holder and text" {
    copyright="$SOURCE_DIR/debian/copyright"
    holder=$(sed -n 's/^Copyright (c) //p' "$SOURCE_DIR/LICENSE")
    grep -qx "Copyright: $holder" "$copyright"
    grep -qx 'License: Expat' "$copyright"
    # The license text, from its first sentence on, each line indented by one
    # blank and each empty line a lone ".".
    sed -n '/^Permission is hereby granted/,$p' "$SOURCE_DIR/LICENSE" |
        sed -e 's/^$/./' -e 's/^/ /' >"$BATS_TEST_TMPDIR/license"
    sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 >"$BATS_TEST_TMPDIR/packaged"
    diff "$BATS_TEST_TMPDIR/license" "$BATS_TEST_TMPDIR/packaged"
    needs_package
    cmp "$copyright" "$BATS_FILE_TMPDIR/root/usr/share/doc/setbyte/copyright"
}
@test "the programs are built hardened: stack protector in our code, RELRO, no executable stack, the chosen C library" {
    cache=$BUILD_DIR/CMakeCache.txt
    grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$cache" || skip "not a release build"
    libc=$(sed -n 's/^SETBYTE_LIBC:STRING=//p' "$cache")
    static=$(sed -n 's/^SETBYTE_STATIC:BOOL=//p' "$cache")
    for program in "$SETBYTE" "$GETBYTE"; do
        headers=$(readelf -lW "$program")
        [[ "$headers" == *GNU_RELRO* ]] || { echo "$program: no GNU_RELRO"; return 1; }
        grep -q 'GNU_STACK.* RW ' <<<"$headers" || { echo "$program: stack not RW"; return 1; }
        # Our own functions carry the canary check: the C library's do in
        # any case, so the presence of __stack_chk_fail alone proves nothing.
        protected=$(objdump -d "$program" |
            awk '/^[0-9a-f]+ <[^>]+>:$/ { name = $2 } /call.*<__stack_chk_fail/ { print name }')
        [[ "$protected" == *"<_ZN8platform"* ]] ||
            { echo "$program: no platform function is stack-protected"; return 1; }
        if [ "$program" = "$SETBYTE" ]; then
            [[ "$protected" == *"<_ZN6setter"* ]] ||
                { echo "$program: no setter function is stack-protected"; return 1; }
        fi
        # glibc's start files carry its ABI note; musl's have none.
        notes=$(readelf -nW "$program")
        case $libc in
        musl) [[ "$notes" != *NT_GNU_ABI_TAG* ]] || { echo "$program: not linked with musl"; return 1; } ;;
        glibc) [[ "$notes" == *NT_GNU_ABI_TAG* ]] || { echo "$program: not linked with glibc"; return 1; } ;;
        *) echo "unknown SETBYTE_LIBC '$libc'"; return 1 ;;
        esac
        # Static: nothing is loaded or bound at run time. Dynamic: all of it
        # is bound at start.
        if [ "$static" = ON ]; then
            [[ "$headers" != *INTERP* ]] || { echo "$program: has an interpreter"; return 1; }
            [[ "$headers" != *DYNAMIC* ]] || { echo "$program: has a dynamic section"; return 1; }
        else
            readelf -dW "$program" | grep -q BIND_NOW || { echo "$program: no BIND_NOW"; return 1; }
        fi
    done
}
