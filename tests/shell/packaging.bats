#!/usr/bin/env bats
# What a user or a distribution gets: the installed files, the man pages
# and the Debian package.

load helpers

BUILD_DIR=${BUILD_DIR:-$BATS_TEST_DIRNAME/../../build}
SOURCE_DIR=$BATS_TEST_DIRNAME/../..

@test "the man pages are clean under mandoc's lint" {
    run mandoc -Tlint -Wwarning "$SOURCE_DIR/man/setbyte.1" "$SOURCE_DIR/man/getbyte.1"
    [ "$status" -eq 0 ] && [ -z "$output" ] || { echo "$output"; return 1; }
}

@test "cmake --install puts both programs and their man pages in place" {
    prefix="$BATS_TEST_TMPDIR/prefix"
    cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
    [ -x "$prefix/bin/setbyte" ] && [ -x "$prefix/bin/getbyte" ]
    [ -f "$prefix/share/man/man1/setbyte.1" ] && [ -f "$prefix/share/man/man1/getbyte.1" ]
    "$prefix/bin/setbyte" 19
    run "$prefix/bin/getbyte"; [ "$status" -eq 19 ]
}

@test "the Debian package installs the programs and man pages" {
    (cd "$BUILD_DIR" && cpack -G DEB -B "$BATS_TEST_TMPDIR/package" >/dev/null)
    package=$(ls "$BATS_TEST_TMPDIR"/package/setbyte_*.deb)
    run dpkg-deb --contents "$package"
    for file in bin/setbyte bin/getbyte share/man/man1/setbyte.1 share/man/man1/getbyte.1; do
        [[ "$output" == *"/usr/$file"* ]] || { echo "missing $file"; return 1; }
    done
}

@test "the programs are built hardened: full RELRO, no executable stack, stack protector" {
    grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$BUILD_DIR/CMakeCache.txt" || skip "not a release build"
    for program in "$SETBYTE" "$GETBYTE"; do
        headers=$(readelf -lW "$program")
        [[ "$headers" == *GNU_RELRO* ]]
        grep -q 'GNU_STACK.* RW ' <<<"$headers"
        readelf -sW "$program" | grep -q __stack_chk_fail
        # Static: nothing is bound at run time. Dynamic: all of it at start.
        if grep -q '^SETBYTE_STATIC:BOOL=ON$' "$BUILD_DIR/CMakeCache.txt"; then
            [[ "$headers" != *INTERP* ]]
        else
            readelf -dW "$program" | grep -q BIND_NOW
        fi
    done
}
