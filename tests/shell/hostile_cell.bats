#!/usr/bin/env bats
# The cell's directory may be writable by anyone, so whatever stands under
# the cell's name is checked before a byte of it is used.

load helpers

# Runs both programs on the cell prepared by the test and checks that each
# refuses it with one line naming itself, the cell and `reason`.
expect_refused() {
    local reason=$1
    run --separate-stderr timeout 5 "$SETBYTE" 42
    [ "$status" -eq 1 ] || { echo "setbyte ended with $status"; return 1; }
    [ -z "$output" ]
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: $reason" ] || { echo "$stderr"; return 1; }
    run --separate-stderr timeout 5 "$GETBYTE"
    [ "$status" -eq 255 ] || { echo "getbyte ended with $status"; return 1; }
    [ -z "$output" ]
    [ "$stderr" = "getbyte: value cell $SETBYTE_CELL: $reason" ] || { echo "$stderr"; return 1; }
}

# A file that must come out of the test unchanged.
make_victim() {
    victim="$BATS_TEST_TMPDIR/victim"
    printf 'precious' > "$victim"
    chmod 600 "$victim"
}

victim_untouched() {
    [ "$(cat "$victim")" = "precious" ]
}

@test "a symbolic link is not followed, even to a file of the user's own" {
    make_victim
    ln -s "$victim" "$SETBYTE_CELL"
    expect_refused "is a symbolic link"
    victim_untouched
}

@test "a dangling symbolic link creates nothing" {
    ln -s "$BATS_TEST_TMPDIR/planted" "$SETBYTE_CELL"
    expect_refused "is a symbolic link"
    [ ! -e "$BATS_TEST_TMPDIR/planted" ]
}

@test "a hard link to another file is refused" {
    make_victim
    ln "$victim" "$SETBYTE_CELL"
    expect_refused "has more than one link"
    victim_untouched
}

@test "a file of another user is refused" {
    [ "$(id -u)" -eq 0 ] || skip "needs root to give a file away"
    make_victim
    mv "$victim" "$SETBYTE_CELL"
    chown 4242:4242 "$SETBYTE_CELL"
    victim="$SETBYTE_CELL"
    expect_refused "is owned by another user"
    victim_untouched
}

@test "a cell writable by group or others is refused" {
    make_victim
    mv "$victim" "$SETBYTE_CELL"
    victim="$SETBYTE_CELL"
    for mode in 620 602 666; do
        chmod "$mode" "$SETBYTE_CELL"
        expect_refused "is writable by group or others"
        victim_untouched
    done
}

@test "a FIFO is refused without hanging either program" {
    mkfifo -m 600 "$SETBYTE_CELL"
    expect_refused "is not a regular file"
}

@test "a directory is refused" {
    mkdir "$SETBYTE_CELL"
    expect_refused "is not a regular file"
}

@test "a cell in a directory that does not exist is refused" {
    export SETBYTE_CELL="$BATS_TEST_TMPDIR/missing/cell"
    expect_refused "is in a directory that does not exist"
    [ ! -e "$BATS_TEST_TMPDIR/missing" ]
}

@test "a cell that the user may not write is refused" {
    [ "$(id -u)" -eq 0 ] || skip "needs root to run as another user"
    # a directory that the other user can reach
    other_dir=$(mktemp -d /tmp/setbyte-test.XXXXXX)
    chmod 755 "$other_dir"
    export SETBYTE_CELL="$other_dir/cell"
    printf A > "$SETBYTE_CELL"
    chown 4242:4242 "$SETBYTE_CELL"
    chmod 400 "$SETBYTE_CELL"
    run --separate-stderr setpriv --reuid=4242 --regid=4242 --clear-groups "$SETBYTE" 42
    rm -rf "$other_dir"
    [ "$status" -eq 1 ]
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: Permission denied" ]
}

@test "a cell on a read-only file system is refused by setbyte and still read by getbyte" {
    [ "$(id -u)" -eq 0 ] || skip "needs root to mount"
    mount_point="$BATS_TEST_TMPDIR/fs"
    mkdir "$mount_point"
    mount -t tmpfs tmpfs "$mount_point" || skip "cannot mount here"
    export SETBYTE_CELL="$mount_point/cell"
    "$SETBYTE" 33
    mount -o remount,ro "$mount_point"
    run --separate-stderr "$SETBYTE" 44
    ro_status=$status ro_stderr=$stderr
    run "$GETBYTE"
    umount "$mount_point"
    [ "$ro_status" -eq 1 ]
    [ "$ro_stderr" = "setbyte: value cell $SETBYTE_CELL: Read-only file system" ]
    [ "$status" -eq 33 ]
}
