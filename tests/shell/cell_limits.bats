#!/usr/bin/env bats
# The cell where the system gives the programs little: a stack of 8 KiB, no
# /proc.

load ../lib/helpers

# Runs a command with the cell CELL and only the environment given; the
# tests give it, through setarch and prlimit, no address randomisation and a
# stack of 8 KiB, so that the stack left is the same at every run: 8 KiB
# less the environment and the arguments.
with_small_stack() { # CELL [NAME=VALUE...] PROGRAM ARGUMENTS...
    env -i SETBYTE_CELL="$1" "${@:2}"
}

@test "both programs store, read and refuse within a stack of 8 KiB" {
    # About 3 KiB of environment each time: some 4 KiB of stack are left.
    long=$(printf 'n%.0s' {1..3000})
    limit=(setarch -R prlimit --stack=8192)
    cell=$BATS_TEST_TMPDIR/cell
    run with_small_stack "$cell" PADDING="$long" "${limit[@]}" "$SETBYTE" 42
    [ "$status" -eq 0 ]
    run with_small_stack "$cell" PADDING="$long" "${limit[@]}" "$GETBYTE"
    [ "$status" -eq 42 ]
    # The long name is cut short in the refusal line.
    for program in setbyte getbyte; do
        path=$SETBYTE; [ "$program" = setbyte ] || path=$GETBYTE
        run --separate-stderr with_small_stack "$BATS_TEST_TMPDIR/missing/$long" "${limit[@]}" "$path" 42
        [ "$status" -ne 139 ] || { echo "$program ran out of stack"; return 1; }
        [[ "$stderr" == "$program: value cell $BATS_TEST_TMPDIR/missing/nnnn"*'n\x...: is in a directory that does not exist' ]] ||
            { echo "$stderr"; return 1; }
    done
}

# Runs the command in a mount namespace of its own without /proc.
without_proc() {
    unshare --mount sh -c 'mount -t tmpfs none /proc && exec "$@"' sh "$@"
}

# bats test_tags=root
@test "without /proc a cell is used where only its user may rename it, and refused elsewhere" {
    needs_root "to mount in a namespace of its own"
    without_proc true || skip "no private mount namespace here"
    mkdir -m 700 "$BATS_TEST_TMPDIR/own"
    export SETBYTE_CELL="$BATS_TEST_TMPDIR/own/cell"
    # a new cell, made under its name, then the existing one
    run without_proc "$SETBYTE" 42
    [ "$status" -eq 0 ]
    run without_proc "$GETBYTE"
    [ "$status" -eq 42 ]
    run without_proc "$SETBYTE" 43
    [ "$(cell_value)" -eq 43 ]
    [ "$(ls -A "$BATS_TEST_TMPDIR/own")" = cell ]
    mkdir -m 777 "$BATS_TEST_TMPDIR/shared"
    mv "$SETBYTE_CELL" "$BATS_TEST_TMPDIR/shared/cell"
    export SETBYTE_CELL="$BATS_TEST_TMPDIR/shared/cell"
    for program in setbyte getbyte; do
        path=$SETBYTE; [ "$program" = setbyte ] || path=$GETBYTE
        run --separate-stderr without_proc "$path" 44
        [ "$stderr" = "$program: value cell $SETBYTE_CELL: is in a directory that others may write, and /proc is not mounted" ] ||
            { echo "$stderr"; return 1; }
    done
    [ "$(cell_value)" -eq 43 ]
}

# bats test_tags=root
@test "without /proc a first store in a folder that others may write is refused, and makes nothing" {
    needs_root "to mount in a namespace of its own"
    without_proc true || skip "no private mount namespace here"
    mkdir -m 777 "$BATS_TEST_TMPDIR/shared"
    export SETBYTE_CELL="$BATS_TEST_TMPDIR/shared/cell"
    run --separate-stderr without_proc "$SETBYTE" 42
    [ "$status" -eq 1 ]
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: is in a directory that others may write, and /proc is not mounted" ]
    [ -z "$(ls -A "$BATS_TEST_TMPDIR/shared")" ]
    run without_proc "$GETBYTE"
    [ "$status" -eq 0 ]
}

@test "a cell in a folder whose path is longer than a name may be is found as the kernel finds it" {
    # Eight folders of 200 bytes, reached through a symbolic link and "..".
    folder=$BATS_TEST_TMPDIR
    for letter in a b c d e f g h; do
        folder=$folder/$(printf "$letter%.0s" {1..200})
    done
    mkdir -p "$folder"
    ln -s "${folder%/*/*/*/*/*}" "$BATS_TEST_TMPDIR/link"
    last=${folder##*/}
    export SETBYTE_CELL="$BATS_TEST_TMPDIR/link/${folder#"${folder%/*/*/*/*/*}"/}/../$last/cell"
    [ "${#SETBYTE_CELL}" -gt 1000 ]
    "$SETBYTE" 5
    [ "$(cell_value)" -eq 5 ]
    [ "$(byte_in "$folder/cell")" = 5 ]
}

@test "folders whose names are as long as a name may be are found, also past the longest path" {
    long=$(printf 'l%.0s' {1..255})
    cd "$BATS_TEST_TMPDIR"
    mkdir "$long"
    # relative, absolute, and with the slash doubled at the end of a piece
    for cell in "$long/cell" "$BATS_TEST_TMPDIR/$long/cell" "$long//cell" "./$long/../$long/cell"; do
        rm -f "$long/cell"
        SETBYTE_CELL=$cell "$SETBYTE" 6 || { echo "could not store into $cell"; return 1; }
        run env SETBYTE_CELL="$cell" "$GETBYTE"
        [ "$status" -eq 6 ] || { echo "$cell: read $status"; return 1; }
        [ "$(byte_in "$long/cell")" = 6 ]
    done
    # 17 such folders, one in the other: 4,352 bytes, past PATH_MAX
    deep=$BATS_TEST_TMPDIR
    for _ in $(seq 17); do
        mkdir -p "$long"
        cd "$long"
        deep=$deep/$long
    done
    export SETBYTE_CELL=$deep/cell
    [ "${#SETBYTE_CELL}" -gt 4096 ]
    "$SETBYTE" 8
    [ "$(byte_in cell)" = 8 ]
    [ "$(cell_value)" -eq 8 ]
}
