# Checks that the builtins of every shell share. A shell's suite sets
# BUILTIN_SHELL to the command words that run a script in a new shell with
# the builtins loaded: the script, then its positional parameters, follow.

# Checks that the builtins and the programs, run after the command words
# before them, refuse the cell $SETBYTE_CELL in the words `words`.
expect_system_words() {
    local words=$1 expected
    shift
    expected="$(printf '%s: value cell %s: %s\n' setbyte "$SETBYTE_CELL" "$words" \
        getbyte "$SETBYTE_CELL" "$words")"
    run --separate-stderr timeout 20 "$@" sh -c '"$0" 42; "$1"' "$SETBYTE" "$GETBYTE" </dev/null
    [ "$stderr" = "$expected" ] || { echo "the programs: $stderr"; return 1; }
    run --separate-stderr timeout 20 "$@" "${BUILTIN_SHELL[@]}" 'setbyte 42; getbyte' </dev/null
    [ "$stderr" = "$expected" ] || { echo "the builtins: $stderr"; return 1; }
}

# Checks that an error of the system reads in the same words from the
# builtins and the programs, whose C libraries have different words for
# some.
check_system_words() {
    ln -s loop-b "$BATS_TEST_TMPDIR/loop-a"
    ln -s loop-a "$BATS_TEST_TMPDIR/loop-b"
    SETBYTE_CELL=$BATS_TEST_TMPDIR/loop-a/cell
    expect_system_words "Too many levels of symbolic links" env || return 1
    SETBYTE_CELL=$BATS_TEST_TMPDIR/$(printf 'n%.0s' {1..300})
    expect_system_words "File name too long" env || return 1
    # Made to happen at the cell's folder, its first step: the error and its words.
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    SETBYTE_CELL=$BATS_TEST_TMPDIR/cell
    while IFS='|' read -r error words; do
        expect_system_words "$words" strace -f -qq -o /dev/null -P "$BATS_TEST_TMPDIR" \
            -e inject=all:error="$error" || return 1
    done <<'CASES'
EIO|Input/output error
EDQUOT|Disk quota exceeded
ENOMEM|Cannot allocate memory
EMFILE|Too many open files
EBUSY|Device or resource busy
EUCLEAN|Structure needs cleaning
CASES
    [ ! -e "$SETBYTE_CELL" ] || { echo "a cell was made"; return 1; }
}

# Checks that the shared object $1 exports the symbols $2 alone (sorted, each
# followed by a blank), binds every relocation at load time and then makes
# it read-only, needs the C library alone, has no executable stack and,
# in a release build, stack-protected code.
expect_hardened_shared_object() {
    local object=$1 exports=$2 dynamic headers
    [ "$(nm -D --defined-only "$object" | awk '{ print $3 }' | sort | tr '\n' ' ')" = "$exports" ] ||
        { echo "exports: $(nm -D --defined-only "$object")"; return 1; }
    dynamic=$(readelf -dW "$object")
    [[ "$dynamic" == *BIND_NOW* ]] || { echo "no BIND_NOW"; return 1; }
    [ "$(grep NEEDED <<<"$dynamic" | grep -o '\[.*\]')" = "[libc.so.6]" ] ||
        { echo "needs: $(grep NEEDED <<<"$dynamic")"; return 1; }
    headers=$(readelf -lW "$object")
    [[ "$headers" == *GNU_RELRO* ]] || { echo "no GNU_RELRO"; return 1; }
    grep -q 'GNU_STACK.* RW ' <<<"$headers" || { echo "stack not RW"; return 1; }
    grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$BUILD_DIR/CMakeCache.txt" || return 0
    nm -D "$object" | grep -q __stack_chk_fail || { echo "no stack protector"; return 1; }
}
