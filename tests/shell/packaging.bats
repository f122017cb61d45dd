#!/usr/bin/env bats
# What a user or a distribution gets from the build tree and the source:
# the installed files, the man pages, the hardening, and the Debian
# sources. The Debian packages themselves are checked by
# tests/package/debian.bats, on one build of them.

load ../lib/helpers

BUILD_DIR=${BUILD_DIR:-$BATS_TEST_DIRNAME/../../build}
SOURCE_DIR=$BATS_TEST_DIRNAME/../..
MAN_PAGES=("$BUILD_DIR/release/man/setbyte.1" "$BUILD_DIR/release/man/getbyte.1")

@test "the man pages are clean under mandoc's lint" {
    run mandoc -Tlint -Wwarning "${MAN_PAGES[@]}"
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    [ -z "$output" ] || { echo "$output"; return 1; }
}

@test "debian/changelog is CHANGELOG.md in Debian's format, each release its first Debian revision" {
    changelog="$SOURCE_DIR/debian/changelog"
    run dpkg-parsechangelog -l "$changelog" --all -S Version
    [ "$status" -eq 0 ]
    [ "$output" = "$(sed -n 's/^## \([^ ]*\) .*/\1-1/p' "$SOURCE_DIR/CHANGELOG.md")" ]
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
}

@test "the release's files are dated as dpkg-buildpackage dates the package's: by debian/changelog's newest entry" {
    script="$BATS_TEST_TMPDIR/date.cmake"
    printf 'include("%s/cmake/source-date.cmake")\nsource_date_epoch("%s" epoch)\nmessage("${epoch}")\n' \
        "$SOURCE_DIR" "$SOURCE_DIR" >"$script"
    expected=$(dpkg-parsechangelog -l "$SOURCE_DIR/debian/changelog" -S Timestamp)
    [ -n "$expected" ]
    run env -u SOURCE_DATE_EPOCH cmake -P "$script"
    [ "$status" -eq 0 ] && [ "$output" = "$expected" ] || { echo "$output, not $expected"; return 1; }
    # Other offsets and dates, each as date(1) reads it.
    for time in "Thu, 01 Jan 1970 00:00:00 +0000" "Tue, 29 Feb 2000 12:34:56 +0200" "Mon, 1 Mar 2100 23:59:59 -0130"; do
        printf 'include("%s/cmake/source-date.cmake")\nchangelog_time_epoch("%s" epoch)\nmessage("${epoch}")\n' \
            "$SOURCE_DIR" "$time" >"$script"
        run cmake -P "$script"
        [ "$output" = "$(date -d "$time" +%s)" ] || { echo "$time: $output"; return 1; }
    done
    # SOURCE_DATE_EPOCH, where it is set, is the date.
    printf 'include("%s/cmake/source-date.cmake")\nsource_date_epoch("%s" epoch)\nmessage("${epoch}")\n' \
        "$SOURCE_DIR" "$SOURCE_DIR" >"$script"
    run env SOURCE_DATE_EPOCH=12345 cmake -P "$script"
    [ "$output" = 12345 ]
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
    # The first install is held once its pages are made, as it puts the
    # first in place; the second runs whole meanwhile.
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    strace_with "unlink:signal=SIGSTOP:when=1"
    strace_command+=(-e "trace=$(system_call_here unlink)" -P "$first/share/man/man1/setbyte.1.gz")
    start_strace_command cmake --install "$BUILD_DIR" --prefix "$first"
    wait_until_held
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
}
@test "the programs are built hardened: stack protector in our code, RELRO, no executable stack, the chosen C library" {
    cache=$BUILD_DIR/CMakeCache.txt
    libc=$(sed -n 's/^SETBYTE_LIBC:STRING=//p' "$cache")
    static=$(sed -n 's/^SETBYTE_STATIC:BOOL=//p' "$cache")
    for program in "$SETBYTE" "$GETBYTE"; do
        headers=$(readelf -lW "$program")
        [[ "$headers" == *GNU_RELRO* ]] || { echo "$program: no GNU_RELRO"; return 1; }
        grep -q 'GNU_STACK.* RW ' <<<"$headers" || { echo "$program: stack not RW"; return 1; }
        # Our own functions carry the canary check: the C library's do in
        # any case, so the presence of __stack_chk_fail alone proves nothing.
        # Whatever the processor's call (call, bl, brasl), it names the
        # function (or i386's __stack_chk_fail_local).
        protected=$(objdump -d "$program" |
            awk '/^[0-9a-f]+ <[^>]+>:$/ { name = $2; next } /<__stack_chk_fail/ { print name }')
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
